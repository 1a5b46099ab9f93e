/*
 * Builds window places from a logical corner or a device-pixel rectangle, and lets the stored
 * source decide how each is read back.
 */
#include "WindowPlace.h"

#include <QPointF>

namespace platform_detail {

WindowPlace WindowPlace::FromLogical(QPoint corner, qreal ratio, Source source,
                                     std::optional<QMargins> frame)
{
    WindowPlace place;
    // Rounded to the nearest pixel: 101 at ratio 1.5 gives 151.5, stored as 152, and 152 / 1.5
    // rounds back to 101.
    place.m_outer = QRect((QPointF(corner) * ratio).toPoint(), QSize());
    place.m_frame = frame;
    place.m_source = source;
    place.m_askedAt = ratio;
    return place;
}

WindowPlace WindowPlace::OnScreen(QRect outer, std::optional<QMargins> frame, Source source,
                                  QRect qtGeometry)
{
    WindowPlace place;
    place.m_outer = outer;
    place.m_frame = frame;
    place.m_source = source;
    place.m_qtGeometry = qtGeometry;
    return place;
}

bool WindowPlace::OutdatedBy(QRect qtGeometry) const
{
    // A place asked for holds no Qt geometry to compare, so it counts as outdated.
    if (m_source != Source::Placed && m_source != Source::Seen)
        return true;
    return qtGeometry != m_qtGeometry;
}

QPoint WindowPlace::LogicalCorner(qreal ratio) const
{
    const bool asked = m_source == Source::Designed || m_source == Source::Asked;
    // Asked for at 100 with ratio 2, stored as 200, it still reads 100 at ratio 1.
    return (QPointF(m_outer.topLeft()) / (asked ? m_askedAt : ratio)).toPoint();
}

WindowPlace WindowPlace::WithFrame(std::optional<QMargins> frame) const
{
    // The copy keeps source and Qt geometry, so OutdatedBy answers as before.
    WindowPlace place = *this;
    place.m_frame = frame;
    return place;
}

} // namespace platform_detail
