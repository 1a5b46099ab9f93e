#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

namespace platform_detail {

// Where one top-level window stands: the outer rectangle of its frame, frame
// included, in device pixels, as last known, and where that came from. The
// frame the manager put around the window goes with it once seen. Qt's
// device-independent pixels are met only at the edge (FromLogical,
// LogicalCorner), with the window's device pixel ratio, which must be 1 or
// more: every logical point then comes back from its device pixel unchanged.
// A place asked for in logical pixels reads back as asked even where the
// window comes to another ratio before it is shown (a screen of another
// scale). A value; any thread.
class WindowPlace
{
public:
    enum class Source {
        Designed, // where the window was designed to stand; nothing asked yet
        Asked, // where the program asked for it; the manager may put it elsewhere
        Placed, // where the layer has moved the shown window
        Seen, // where the window system showed it, framed
    };

    WindowPlace() = default;

    // The outer corner at corner in device-independent pixels, the window
    // framed by frame where that is known.
    static WindowPlace FromLogical(QPoint corner, qreal ratio, Source source,
                                   std::optional<QMargins> frame = std::nullopt);
    // The outer rectangle outer (device pixels) with the frame seen around
    // the window, learnt while Qt's geometry of the window was qtGeometry.
    static WindowPlace OnScreen(QRect outer, std::optional<QMargins> frame, Source source,
                                QRect qtGeometry);

    Source From() const { return m_source; }
    // The outer rectangle; its size is empty where only the corner is known.
    QRect Outer() const { return m_outer; }
    // The frame the manager put around the window (left, top, right, bottom):
    // empty until it has been seen.
    std::optional<QMargins> Frame() const { return m_frame; }
    // Whether the window system has since told Qt of a place of its own: the
    // window's Qt geometry is no longer the one this place was learnt with.
    // Only a place on the screen (Placed, Seen) knows that geometry.
    bool OutdatedBy(QRect qtGeometry) const;

    // The outer corner in device-independent pixels, at ratio; a place
    // asked for (Designed, Asked) at the ratio it was asked at.
    QPoint LogicalCorner(qreal ratio) const;

    // The same place with the frame seen around it.
    WindowPlace WithFrame(std::optional<QMargins> frame) const;

    bool operator==(const WindowPlace &) const = default;

private:
    QRect m_outer;
    std::optional<QMargins> m_frame;
    Source m_source = Source::Designed;
    QRect m_qtGeometry;
    // The ratio a place asked for was turned into device pixels at.
    qreal m_askedAt = 1.0;
};

} // namespace platform_detail
