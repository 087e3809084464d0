// SPDX-License-Identifier: MIT
#include "components/webbrowser.h"

#include <algorithm>

#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "files/names.h"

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

} // namespace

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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::Navigate(const QString& address)
{
    m_location = urlForAddress(address);
    m_view->load(m_location);
}

} // namespace forms
