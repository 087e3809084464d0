// SPDX-License-Identifier: MIT
#include "components/webbrowser.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "files/names.h"
#include "files/posixfiles.h"

namespace forms {

namespace {

bool hasEscapedBytes(const QString& name)
{
    return std::any_of(
        name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; });
}

/** A file URL that names the file's exact bytes, also where a folder's name is not UTF-8. */
QUrl localFileUrl(const QString& path)
{
    QUrl url = QUrl::fromLocalFile(path);
    if (hasEscapedBytes(path))
        url.setPath(QString::fromLatin1(encodeName(path).toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

/**
 * What the engine loads for a page that is no regular file: a name under it, which the system refuses
 * without opening the page, so the engine shows its own page for a missing file. Given the page itself, the
 * engine would wait in its open of a FIFO until someone wrote to it, and the program could never end.
 */
QUrl missingPageUrl(const QString& path)
{
    return urlForAddress(path + QStringLiteral("/.no-page"));
}

/** The page the engine was started with, until a web browser takes it. */
QPointer<QWebEnginePage> s_warmPage;

void warmUp()
{
    if (s_warmPage)
        return;
    s_warmPage = new QWebEnginePage(QWebEngineProfile::defaultProfile());
    // Running a script needs the page's empty document, which the engine makes in a render process of
    // its own; no navigation, so the page's history stays empty.
    s_warmPage->runJavaScript(QString());
    // A page must go before the profile it belongs to, which the engine drops at the end.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, s_warmPage, &QObject::deleteLater);
}

/** Starts the engine after the first paint of the widget it watches, once that paint has reached the screen. */
class FirstPaintWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &warmUp);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void WebBrowser::warmUpOnceShown(QWidget* widget)
{
    widget->installEventFilter(new FirstPaintWatch(widget));
}

QWebEnginePage* WebBrowser::takeWarmPage()
{
    QWebEnginePage* page = s_warmPage;
    if (page)
        QObject::disconnect(qApp, &QCoreApplication::aboutToQuit, page, &QObject::deleteLater);
    s_warmPage = nullptr;
    return page;
}

QUrl urlForAddress(const QString& address)
{
    if (address.startsWith(QLatin1Char('/'))) {
        // A program folder at the root gives "//Hlavne.htm", which a file URL would read as a host name.
        static const QRegularExpression repeated(QStringLiteral("/{2,}"));
        return localFileUrl(QString(address).replace(repeated, QStringLiteral("/")));
    }
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(address).hasMatch())
        return QUrl(address);
    return QUrl::fromUserInput(address);
}

WebBrowser::WebBrowser(QWidget* parent)
    : Control<QWidget>(parent)
    , m_view(new QWebEngineView(this))
{
    if (QWebEnginePage* page = takeWarmPage()) {
        page->setParent(m_view);
        m_view->setPage(page);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::Navigate(const QString& address)
{
    m_location = urlForAddress(address);
    const bool refused = address.startsWith(QLatin1Char('/')) && isNoRegularFile(address);
    m_view->load(refused ? missingPageUrl(address) : m_location);
}

} // namespace forms
