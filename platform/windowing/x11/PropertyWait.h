#pragma once

#include <QList>

#include <xcb/xcb.h>

#include <chrono>

namespace platform_detail::x11 {

// Sleeps until a property of one of a few windows changes: how the layer
// waits for the window manager's answer to a request, which it gives by
// setting a property. The windows are watched over a connection of the
// watch's own, so that the events Qt reads from its connection stay as they
// are; any client may watch any window. UI thread only.
class PropertyWait
{
public:
    // Watches windows from now on: a property changed once the constructor
    // has returned is told by Wait, however soon after. A property read
    // after it, on any connection, is as the server has it by then.
    explicit PropertyWait(const QList<xcb_window_t> &windows);
    ~PropertyWait();
    PropertyWait(const PropertyWait &) = delete;
    PropertyWait &operator=(const PropertyWait &) = delete;

    // Blocks until property of a watched window has changed since the last
    // Wait (or the constructor), or until deadline. True where it changed.
    // Where the watch's connection could not be made (or has broken), it
    // sleeps a moment and returns true while the deadline is still ahead,
    // so that a caller looks again as it would at a change.
    bool Wait(xcb_atom_t property, std::chrono::steady_clock::time_point deadline);

private:
    xcb_connection_t *m_connection = nullptr;
    // Tells when the connection has something to read.
    int m_poll = -1;
    QList<xcb_window_t> m_windows;
};

} // namespace platform_detail::x11
