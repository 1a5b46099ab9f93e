/*
 * Works out window positions by arithmetic on rectangles alone, asking nothing of the window
 * system. DeviceArea yields a work area in device pixels, which can serve as the area Place fits a
 * row into.
 */
#include "RowFit.h"

#include <QPointF>
#include <QSizeF>

#include <algorithm>

namespace platform_detail::RowFit {

QList<QPoint> Place(QRect workArea, QPoint first, const QList<QSize> &outerSizes)
{
    QList<QPoint> corners;
    if (outerSizes.isEmpty())
        return corners;
    int width = 0;
    int height = 0;
    for (const QSize &size : outerSizes) {
        width += size.width();
        height = std::max(height, size.height());
    }
    // Left plus width, because QRect::right() is one less than that.
    const int right = workArea.left() + workArea.width();
    const int bottom = workArea.top() + workArea.height();
    // The max is applied last, so a row too wide or too tall starts at the area's left or top
    // edge.
    const int left = std::max(workArea.left(), std::min(first.x(), right - width));
    const int top = std::max(workArea.top(), std::min(first.y(), bottom - height));
    // What the row lacks in width, shared evenly among the seams, the first
    // seams taking the odd pixels.
    const qsizetype seams = outerSizes.size() - 1;
    const int lacking = std::max(0, width - workArea.width());
    int x = left;
    for (qsizetype i = 0; i < outerSizes.size(); ++i) {
        if (i > 0) {
            // Three windows 400 wide in an area 1001 wide at 0 lack 199: the overlaps are 100 and
            // 99, the corners 0, 300 and 601.
            const int overlap
                    = seams ? int(lacking / seams + (i - 1 < lacking % seams ? 1 : 0)) : 0;
            x += outerSizes[i - 1].width() - overlap;
        }
        corners.append(QPoint(x, top));
    }
    return corners;
}

QRect DeviceArea(QRect logical, qreal ratio, std::optional<QRect> screen)
{
    // Corner and size round separately: at ratio 1.5, x 1 and width 1 both become 2.
    const QRect area((QPointF(logical.topLeft()) * ratio).toPoint(),
                     (QSizeF(logical.size()) * ratio).toSize());
    return screen ? area.intersected(*screen) : area;
}

} // namespace platform_detail::RowFit
