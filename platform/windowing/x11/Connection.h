#pragma once

#include "Reply.h"

#include <QList>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>

namespace platform_detail::x11 {

// The atoms the layer uses, interned once per connection.
enum class AtomName {
    NetFrameExtents,
    NetRequestFrameExtents,
    NetSupported,
    NetSupportingWmCheck,
    NetWmWindowOpacity,
    NetActiveWindow,
};

// One X connection as the layer uses it: the atoms it needs, interned once
// when the connection is first used, and requests whose replies free
// themselves. Does not own the xcb connection. UI thread only.
class Connection
{
public:
    // Interns every atom of AtomName, in one round trip.
    explicit Connection(xcb_connection_t *connection);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The connection of the Qt application; null outside X11 (or without a
    // Qt application). Lives as long as the application that made it.
    static Connection *OfApplication();

    xcb_connection_t *Raw() const { return m_connection; }
    xcb_atom_t Atom(AtomName name) const { return m_atoms[size_t(name)]; }

    // Waits for the reply to a request: Ask(xcb_get_geometry_reply,
    // xcb_get_geometry(Raw(), window)). Null where the request failed.
    template<class R, class Cookie>
    Reply<R> Ask(R *(*reply)(xcb_connection_t *, Cookie, xcb_generic_error_t **),
                 Cookie cookie) const
    {
        return Reply<R>(reply(m_connection, cookie, nullptr));
    }

    // The 32-bit items of a property; empty when it is missing or of another
    // type or format.
    QList<uint32_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;
    // Whether the property is set at all, as 32-bit items of type.
    bool HasProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;

    // The root window the window stands on; none where it does not exist.
    xcb_window_t Root(xcb_window_t window) const;
    // The window manager's check window on root (_NET_SUPPORTING_WM_CHECK);
    // none while no manager that tells one runs. A new manager sets a new one.
    xcb_window_t ManagerCheck(xcb_window_t root) const;
    // Whether the server stores the bytes of an image's pixels least
    // significant first.
    bool ImageLsbFirst() const;

    void Flush() const { xcb_flush(m_connection); }

private:
    xcb_connection_t *m_connection;
    std::array<xcb_atom_t, 6> m_atoms{};
};

} // namespace platform_detail::x11
