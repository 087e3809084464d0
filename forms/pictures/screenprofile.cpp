// SPDX-License-Identifier: MIT
#include "pictures/screenprofile.h"

#include <cstdlib>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include "pictures/colourconversion.h"

namespace forms {

namespace {

xcb_connection_t* xConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

/** The atom of a name, made when the server has not heard of it yet, so that its being set is seen. */
xcb_atom_t atomOf(xcb_connection_t* connection, const QByteArray& name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

/** The property's bytes on the root window, up to the largest profile used; empty without it. */
QByteArray rootProperty(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom)
{
    if (atom == XCB_ATOM_NONE)
        return {};
    const auto longs = uint32_t(colour::kLargestProfile / 4);
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, root, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), std::free);
    if (!reply || reply->format != 8 || reply->bytes_after > 0)
        return {}; // none, not bytes, or larger than any profile used
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

/** The index of the screen the active window is on; the first screen without one. */
int activeScreenIndex()
{
    const QWindow* window = QGuiApplication::focusWindow();
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    return std::max(0, int(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen))));
}

/** Watches the root window's properties and reads the profile again when one of the profile's changes. */
class ProfileWatch : public QAbstractNativeEventFilter {
public:
    explicit ProfileWatch(xcb_connection_t* connection)
        : m_connection(connection)
        , m_root(rootWindow(connection))
    {
        // Added to what Qt already asked of the root window: a client's event mask replaces its earlier one.
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr),
            std::free);
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        read();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == m_root && change->atom == m_atom)
            read();
        return false;
    }

    /** Reads the profile of the active window's screen. */
    void read()
    {
        m_screen = activeScreenIndex();
        m_atom = atomOf(m_connection, screenProfileProperty(m_screen));
        colour::setScreenProfile(rootProperty(m_connection, m_root, m_atom));
    }

    /** Reads the profile again when the active window is now on another screen. */
    void followWindow()
    {
        if (activeScreenIndex() != m_screen)
            read();
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    int m_screen = 0;
};

} // namespace

QByteArray screenProfileProperty(int n)
{
    return n <= 0 ? QByteArrayLiteral("_ICC_PROFILE") : QByteArrayLiteral("_ICC_PROFILE_") + QByteArray::number(n);
}

void followScreenProfile()
{
    static ProfileWatch* watch = nullptr;
    xcb_connection_t* connection = xConnection();
    if (watch || !connection)
        return;
    watch = new ProfileWatch(connection); // lives as long as the program
    qGuiApp->installNativeEventFilter(watch);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [] { watch->followWindow(); });
}

} // namespace forms
