#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace platform_detail::RowFit {

// Where the outer corners of a row of windows go: the first at first, each
// next one touching its left neighbour's right edge, tops level, the whole row
// kept inside the work area (the screen less its panels). A row that fits
// where it is asked for stays there. One that does not moves left and up,
// just far enough; one wider than the work area starts at its left edge, and
// each window after the first overlaps its left neighbour by the same amount
// (to a pixel), so that all stand in order with every left part, where the
// title and the first controls are, on the screen. One taller than the work
// area keeps its tops at the work area's top. All in one unit (device pixels).
// Any thread.
QList<QPoint> Place(QRect workArea, QPoint first, const QList<QSize> &outerSizes);

// The work area in device pixels, from Qt's in device-independent ones
// (logical) at ratio, kept inside screen, the screen in device pixels where
// the window system tells it: Qt rounds the logical sizes, and scaled back at
// a fractional ratio they may reach a pixel past the screen's edge. Any
// thread.
QRect DeviceArea(QRect logical, qreal ratio, std::optional<QRect> screen);

} // namespace platform_detail::RowFit
