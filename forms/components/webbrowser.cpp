// SPDX-License-Identifier: MIT
#include "components/webbrowser.h"

#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace forms {

QUrl urlForAddress(const QString& address)
{
    if (address.startsWith(QLatin1Char('/'))) {
        // A program folder at the root gives "//Hlavne.htm", which a file URL would read as a host name.
        static const QRegularExpression repeated(QStringLiteral("/{2,}"));
        return QUrl::fromLocalFile(QString(address).replace(repeated, QStringLiteral("/")));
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
