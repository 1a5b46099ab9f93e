#pragma once

#include "Connection.h"

namespace platform_detail::x11 {

// The activations and focus changes the layer asks for, each carrying the
// time of the user's action that caused it (never the server's "current
// time", 0, which leaves a manager's focus-stealing prevention nothing to
// judge by, and which the server lets win over a user's later focus change).
// Each call queues its request; Connection::Flush hands it over. UI thread
// only.
class FocusSender
{
public:
    explicit FocusSender(const Connection &connection) : m_x(connection) { }

    // Asks the window manager to make window the active one: as an
    // application's request, or with asUser as one that carries out a
    // user's action (as a pager's does). current is the window of the
    // program that has the focus, or none. Where no manager supports the
    // request, the input focus is set instead, as the ICCCM has it.
    void RequestActive(xcb_window_t window, uint32_t time, bool asUser, xcb_window_t current) const;
    // Gives window the input focus. The server ignores it where the focus
    // has changed since time.
    void SetFocus(xcb_window_t window, uint32_t time) const;

    // The window that has the input focus now; none where the focus is on
    // none or follows the pointer. A round trip.
    xcb_window_t InputFocus() const;
    // The window the manager shows active (_NET_ACTIVE_WINDOW of the root
    // the window stands on); none where it tells none. A round trip.
    xcb_window_t ActiveWindow(xcb_window_t window) const;

private:
    const Connection &m_x;
};

} // namespace platform_detail::x11
