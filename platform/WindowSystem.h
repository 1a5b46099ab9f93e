#pragma once

#include <QMargins>

class QWidget;

namespace platform_detail {

// What the layer needs to ask of the window system beyond Qt's own calls.
// Built on libxcb, which the program therefore needs to build and to start;
// while it runs, every call works on any Qt platform: outside X11 each falls
// back to what Qt knows. UI thread only.
class WindowSystem
{
public:
    // The frame that the window manager puts around the top-level window, in
    // device-independent pixels (a frame one device pixel wide on a screen
    // scaled by two is half a pixel), known before the window is first shown.
    // Creates the native window if it does not exist yet. Null where nothing
    // frames windows (no window manager). On X11 the window manager is asked
    // for its estimate and given a bounded time to answer.
    static QMarginsF ExpectedFrame(QWidget *window);

    // Marks the top-level window as no longer translucent: a compositing
    // window manager draws it opaque again, as a window that never was.
    static void ClearOpacity(QWidget *window);

    // Hands requests queued for the window system over at once. Needed after
    // changes made from a timer: Qt hands its X11 requests over only when the
    // next event arrives.
    static void Flush();
};

} // namespace platform_detail
