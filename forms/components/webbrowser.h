// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <QWidget>

#include "controls/control.h"

class QWebEnginePage;
class QWebEngineView;

namespace forms {

/**
 * The web browser component: shows one page, given as a file path or a URL.
 * @note Hiding and showing it again does not reload the page.
 */
class WebBrowser : public Control<QWidget> {
public:
    explicit WebBrowser(QWidget* parent);
    ~WebBrowser() override;

    /**
     * Loads an address: an absolute file path (any bytes) or a URL such as https://...
     * @note A path is opened only if it is a regular file; anything else there
     * (a FIFO, a device, a folder) shows as a missing page does.
     */
    void Navigate(const QString& address);
    /** The address last navigated to, as a URL; empty before the first navigation. */
    QUrl LocationURL() const { return m_location; }
    /** The engine's view (tests wait on its signals). */
    QWebEngineView* view() const { return m_view; }

    /**
     * Starts the web engine once widget has been painted: its profile and a
     * render process holding an empty page, which the next web browser made
     * takes over, so that its first page follows at once. Nothing is shown or
     * navigated. The engine's start holds this thread for about half a
     * second: for a widget shown while the program waits anyway.
     */
    static void warmUpOnceShown(QWidget* widget);
    /** The warmed-up page, taken over by the caller; null when there is none. */
    static QWebEnginePage* takeWarmPage();

private:
    QWebEngineView* m_view = nullptr;
    QUrl m_location;
};

/** The URL an address stands for: a file path becomes a file: URL, anything with a scheme stays as it is. */
QUrl urlForAddress(const QString& address);

} // namespace forms
