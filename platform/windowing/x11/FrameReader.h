#pragma once

#include "Connection.h"
#include "FrameProbe.h"

namespace platform_detail::x11 {

// Asks the server everything FrameProbe::Frame reads about the client window
// and the window its manager put it into. Blocks for the round trips; the
// alpha lines are read only for a manager's window of 32-bit depth, and
// only where the client is viewable and the manager sets no extents.
FrameReplies ReadFrame(const Connection &connection, xcb_window_t client);

} // namespace platform_detail::x11
