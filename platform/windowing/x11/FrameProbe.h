#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

namespace platform_detail::x11 {

// Where a window stands, as the server's geometry reply tells it.
struct WindowGeometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0;
    int depth = 0;

    bool operator==(const WindowGeometry &) const = default;
};

// What the server tells about a client window and the window the manager put
// it into: everything the frame probes read, gathered by ReadFrame (in
// FrameReader) and recorded as it stands for the offscreen tests.
struct FrameReplies
{
    // The client window is mapped and everything it stands in too.
    bool viewable = false;
    // The items of _NET_FRAME_EXTENTS (left, right, top, bottom); empty when
    // the manager has not set it.
    QList<uint32_t> extents;
    // The manager has put the client into a window of its own: top is that
    // window, the child of the root that holds the client.
    bool reparented = false;
    // The id of that window, for telling one frame from another.
    uint32_t topWindow = 0;
    // The window tree was read and, for a reparented client, every geometry
    // reply below came; without them no frame is known.
    bool geometryRead = false;
    WindowGeometry top;
    WindowGeometry client;
    // The client's origin in root coordinates.
    QPoint clientInRoot;
    // For a top window of 32-bit depth: the alpha of each pixel of its lines
    // through the client's middle (AlphaLines), the row across and the column
    // down; empty where no image was given.
    QList<uint8_t> alphaRow;
    QList<uint8_t> alphaColumn;
};

// The ways of finding the frame a user sees around a client window, as pure
// functions of the server's replies. Frames are left, top, right and bottom,
// in device pixels. Any thread.
namespace FrameProbe {

// The frame the manager tells in _NET_FRAME_EXTENTS; empty unless it holds
// four items.
std::optional<QMargins> FromExtents(const QList<uint32_t> &extents);

// The frame of a manager's window of 24-bit depth: all of it around the client.
QMargins FromParent(const WindowGeometry &top, const WindowGeometry &client, QPoint clientInRoot);

// The client's rectangle inside its manager's window, in that window's
// coordinates (inside its border).
QRect ClientInTop(const WindowGeometry &top, const WindowGeometry &client, QPoint clientInRoot);

// The lines of the manager's window whose alpha OpaqueFrame reads: the row
// and the column through the client's middle.
QRect AlphaRowLine(const WindowGeometry &top, QRect client);
QRect AlphaColumnLine(const WindowGeometry &top, QRect client);

// The alpha of each of pixels pixels of a 32-bit image as the server sends it
// (4 bytes a pixel, in the server's byte order); empty where the image is of
// another depth or too short.
QList<uint8_t> AlphaOfImage(const uint8_t *data, int length, int depth, int pixels, bool lsbFirst);

// The frame drawn by a manager's window of 32-bit depth of size: the opaque
// part next to the client, along the row and column through its middle. Such
// a window may draw a translucent shadow around the frame (e.g. weston's),
// which is no part of it. Empty while the frame is not wholly drawn: no border
// at all, or a border on one side and none on the other.
std::optional<QMargins> OpaqueFrame(const QList<uint8_t> &row, const QList<uint8_t> &column,
                                    QSize size, QRect client);

// How the manager frames the client, as the replies show what it does.
enum class Framing {
    Unknown, // not viewable yet, or the window tree not read
    TellsExtents, // it sets _NET_FRAME_EXTENTS: the frame is what it tells
    OwnBorder, // it reparents nothing: the frame is the client's own X border,
               // none at all or drawn on every side (e.g. bspwm's border_width)
    TranslucentWindow, // it reparents into a 32-bit window, which may draw a
                       // shadow around the frame and redraws it at times
    OpaqueWindow, // it reparents into a window of 24 bits: all of it is frame
};
Framing FramingOf(const FrameReplies &replies);

// The frame a user sees, from all the replies, by the manager's Framing:
// the extents it tells; the client's own X border; the opaque part of a
// translucent manager's window; or all of an opaque one. Empty until the
// window is viewable and, in a translucent window, drawn.
std::optional<QMargins> Frame(const FrameReplies &replies);

// A manager that frames in a translucent window and tells no extents may
// clear the frame before it draws it again (e.g. weston's, on every change of
// the active window), so a frame seen part drawn only ever lacks opaque
// pixels: the fullest of the frames seen is the frame.
QMargins Fullest(QMargins seen, QMargins now);

} // namespace FrameProbe

} // namespace platform_detail::x11
