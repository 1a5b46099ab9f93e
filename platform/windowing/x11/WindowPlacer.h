#pragma once

#include "Connection.h"

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

namespace platform_detail::x11 {

// Where the layer's top-level windows stand, and the requests that move them
// or ask the manager for their frames. In the server's pixels. UI thread
// only.
class WindowPlacer
{
public:
    explicit WindowPlacer(const Connection &connection) : m_x(connection) { }

    // What asking the manager for a window's frame in advance comes to.
    enum class FrameAsk {
        NoManager, // nothing frames windows: the frame is none
        NotOffered, // the manager cannot tell a frame in advance
        Asked, // the manager is asked; its answer comes as _NET_FRAME_EXTENTS
    };
    FrameAsk RequestFrame(xcb_window_t window) const;
    // The frame the manager has told in the window's _NET_FRAME_EXTENTS;
    // empty while it has told none.
    std::optional<QMargins> ToldFrame(xcb_window_t window) const;

    // The window's own area in root coordinates (its X border left out);
    // empty where the window does not exist.
    std::optional<QRect> ClientInRoot(xcb_window_t window) const;
    // The child of the root that holds the window: the manager's frame
    // window, or the window itself where nothing reparents it; none where
    // it does not exist. A new manager puts the window into a new frame.
    xcb_window_t TopWindow(xcb_window_t window) const;
    // Asks for the window's own area to stand with its corner at client,
    // in root coordinates, under static gravity, which every manager reads
    // alike (the hint is written first where the window has another).
    // Managers differ in how they read a requested position under
    // north-west gravity (the frame's corner or the client's). Asynchronous:
    // the manager carries it out.
    void MoveClientTo(xcb_window_t window, QPoint client) const;

private:
    const Connection &m_x;
};

} // namespace platform_detail::x11
