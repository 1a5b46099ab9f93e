/*
 * Asks the X server, over Qt's own connection, for the frame a window will get, removes a window's
 * opacity property and flushes queued requests. Each public call first looks for that connection;
 * without one, ExpectedFrame uses Qt's frame margins and the other two do nothing. On X11,
 * ExpectedFrame makes sure the native window exists, then RequestFrameExtents sends a message to
 * the root window and polls the window's property, blocking the calling thread for up to about a
 * second.
 */
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform_detail {

namespace {

// Null without an application object or outside X11. The connection belongs to Qt and must not be
// closed by callers.
xcb_connection_t *X11Connection()
{
    if (auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    // The false argument has the server create an atom that does not exist yet, so XCB_ATOM_NONE
    // is left for a failed request.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, false, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The 32-bit items of a property, empty when it is missing.
QList<uint32_t> Property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type)
{
    QList<uint32_t> items;
    // Reads at most 1024 items. The caller owns an xcb reply and must free it; free accepts the
    // null of a failed request.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, false, window, property, type, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        // The length is in bytes: 16 bytes are four items.
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            items.append(data[i]);
    }
    free(reply);
    return items;
}

// Asks the window manager for the frame it will give window (the
// _NET_REQUEST_FRAME_EXTENTS message) and waits for its answer in
// _NET_FRAME_EXTENTS.
QMargins RequestFrameExtents(xcb_connection_t *c, xcb_window_t window)
{
    // The geometry is fetched for the root window it names; the request fails if the window does
    // not exist.
    xcb_get_geometry_reply_t *geometry
            = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return {};
    const xcb_window_t root = geometry->root;
    free(geometry);

    // Without a window manager nothing frames the window; one that cannot
    // estimate a frame is not asked.
    if (Property(c, root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).isEmpty())
        return {};
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(request))
        return {};

    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // Window managers select these substructure events on the root window, so the message goes
    // there and names the window in its body.
    xcb_send_event(c, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);

    // Each look is a round trip, so the window manager gets its turn between.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    do {
        const QList<uint32_t> frame = Property(c, window, extents, XCB_ATOM_CARDINAL);
        // QMargins takes left, top, right, bottom, so the middle items change places: 4, 5, 24, 6
        // becomes left 4, top 24, right 5, bottom 6.
        if (frame.size() == 4) // left, right, top, bottom
            return QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    // No answer in time counts as no frame.
    return {};
}

} // namespace

QMarginsF WindowSystem::ExpectedFrame(QWidget *window)
{
    // winId() creates the native window if needed, so it comes before the X11 request and before
    // windowHandle() is read.
    const WId id = window->winId();
    // The conversion to QMarginsF comes before the division, as QMargins would round fractions of
    // a pixel away.
    if (xcb_connection_t *c = X11Connection())
        return QMarginsF(RequestFrameExtents(c, xcb_window_t(id))) / window->devicePixelRatioF();
    QWindow *handle = window->windowHandle();
    return handle ? QMarginsF(handle->frameMargins()) : QMarginsF();
}

void WindowSystem::ClearOpacity(QWidget *window)
{
    xcb_connection_t *c = X11Connection();
    // Without a handle there is no native window, and winId() would create one merely to delete a
    // property from it.
    if (!c || !window->windowHandle())
        return;
    xcb_delete_property(c, xcb_window_t(window->winId()), Atom(c, "_NET_WM_WINDOW_OPACITY"));
    xcb_flush(c);
}

void WindowSystem::Flush()
{
    if (xcb_connection_t *c = X11Connection())
        xcb_flush(c);
}

} // namespace platform_detail
