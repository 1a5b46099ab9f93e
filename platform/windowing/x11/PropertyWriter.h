#pragma once

#include "Connection.h"

namespace platform_detail::x11 {

// The properties the layer writes on its own top-level windows. Each call
// queues its request; Connection::Flush hands it over. UI thread only.
class PropertyWriter
{
public:
    explicit PropertyWriter(const Connection &connection) : m_x(connection) { }

    // _NET_WM_WINDOW_OPACITY at full opacity.
    void SetOpaque(xcb_window_t window) const;
    // Static gravity in WM_NORMAL_HINTS, the other hints kept; nothing where
    // the window has no normal hints yet or has static gravity already.
    void SetStaticGravity(xcb_window_t window) const;
    // WM_HINTS without the urgency mark, the other hints kept.
    void ClearUrgency(xcb_window_t window) const;

private:
    const Connection &m_x;
};

} // namespace platform_detail::x11
