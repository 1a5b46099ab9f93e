/*
 * Works out the width of a window's frame from replies that were read beforehand; nothing here
 * talks to the server. FramingOf decides which evidence to trust and Frame computes the margins
 * from it. For a translucent top window, the two line functions say which pixels to read,
 * AlphaOfImage extracts their alpha and OpaqueFrame measures the border along them.
 */
#include "FrameProbe.h"

namespace platform_detail::x11::FrameProbe {

std::optional<QMargins> FromExtents(const QList<uint32_t> &extents)
{
    if (extents.size() != 4) // left, right, top, bottom
        return std::nullopt;
    // QMargins takes left, top, right, bottom, hence the swapped indices: extents 1, 2, 30, 4
    // become left 1, top 30, right 2, bottom 4.
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

QRect ClientInTop(const WindowGeometry &top, const WindowGeometry &client, QPoint clientInRoot)
{
    // Coordinates inside a window start within its border: with top.x 100, a border of 2 and the
    // client at 110 in the root, the result is 8.
    return QRect(clientInRoot.x() - top.x - top.border, clientInRoot.y() - top.y - top.border,
                 client.width, client.height);
}

QMargins FromParent(const WindowGeometry &top, const WindowGeometry &client, QPoint clientInRoot)
{
    // The outer corner of the top window is its position: the border is
    // around the window, outside it.
    const int left = clientInRoot.x() - top.x;
    const int upper = clientInRoot.y() - top.y;
    // What remains of the outer size after the near side and the client: width 800 with border 1,
    // left 5 and client 790 gives 802 - 5 - 790 = 7.
    return QMargins(left, upper, top.width + 2 * top.border - left - client.width,
                    top.height + 2 * top.border - upper - client.height);
}

QRect AlphaRowLine(const WindowGeometry &top, QRect client)
{
    // Spans the full width of the top window, as OpaqueFrame requires, and crosses both side
    // borders at the client's middle.
    return QRect(0, client.center().y(), top.width, 1);
}

QRect AlphaColumnLine(const WindowGeometry &top, QRect client)
{
    return QRect(client.center().x(), 0, 1, top.height);
}

QList<uint8_t> AlphaOfImage(const uint8_t *data, int length, int depth, int pixels, bool lsbFirst)
{
    QList<uint8_t> alpha;
    // The length check keeps the reads below inside data.
    if (!data || depth != 32 || pixels < 0 || length < pixels * 4)
        return alpha;
    // Alpha is the most significant byte of the 32-bit pixel, so it comes last when the least
    // significant is stored first.
    const int at = lsbFirst ? 3 : 0;
    alpha.reserve(pixels);
    for (int i = 0; i < pixels; ++i)
        alpha.append(data[i * 4 + at]);
    return alpha;
}

std::optional<QMargins> OpaqueFrame(const QList<uint8_t> &row, const QList<uint8_t> &column,
                                    QSize size, QRect client)
{
    // Only lines covering the whole window let a coordinate serve as an index.
    if (row.size() != size.width() || column.size() != size.height())
        return std::nullopt;
    const auto opaque = [](const QList<uint8_t> &line, int from, int step) {
        int count = 0;
        // Walks outwards from the client's edge and stops at the first pixel that is not fully
        // opaque, so a translucent shadow is not counted: alphas 40, 40, ff, ff before a client at
        // 4 give 2.
        for (int i = from; i >= 0 && i < line.size() && line[i] == 0xff; i += step)
            ++count;
        return count;
    };
    // QRect's right and bottom are the last pixels inside, so one more is the first pixel of the
    // frame.
    const QMargins margins(opaque(row, client.left() - 1, -1), opaque(column, client.top() - 1, -1),
                           opaque(row, client.right() + 1, 1),
                           opaque(column, client.bottom() + 1, 1));
    // A border on one side and none on the other: the frame is being drawn,
    // or was drawn before the window was placed (e.g. weston's, at first).
    if (margins.isNull() || (margins.left() == 0) != (margins.right() == 0)
        || (margins.top() == 0) != (margins.bottom() == 0))
        return std::nullopt;
    return margins;
}

Framing FramingOf(const FrameReplies &replies)
{
    if (!replies.viewable)
        return Framing::Unknown;
    // Extents that were told win over geometry, and four zeros count as told, since the test is
    // for a value and not for its size.
    if (FromExtents(replies.extents))
        return Framing::TellsExtents;
    // A manager that sets no _NET_FRAME_EXTENTS: the frame is the window it
    // put the client into, or the client's own.
    if (!replies.geometryRead)
        return Framing::Unknown;
    if (!replies.reparented)
        return Framing::OwnBorder;
    // Only a depth of 32 carries the alpha that OpaqueFrame measures.
    return replies.top.depth == 32 ? Framing::TranslucentWindow : Framing::OpaqueWindow;
}

std::optional<QMargins> Frame(const FrameReplies &replies)
{
    switch (FramingOf(replies)) {
    case Framing::Unknown:
        break;
    case Framing::TellsExtents:
        return FromExtents(replies.extents);
    case Framing::OwnBorder: {
        const int border = replies.client.border;
        return QMargins(border, border, border, border);
    }
    case Framing::TranslucentWindow:
        // May still give no value, when the lines do not fit the window or the border looks
        // unfinished.
        return OpaqueFrame(replies.alphaRow, replies.alphaColumn,
                           QSize(replies.top.width, replies.top.height),
                           ClientInTop(replies.top, replies.client, replies.clientInRoot));
    case Framing::OpaqueWindow:
        return FromParent(replies.top, replies.client, replies.clientInRoot);
    }
    return std::nullopt;
}

// Takes the larger value side by side: 4, 0, 4, 4 and 2, 30, 2, 2 give 4, 30, 4, 4, so no side
// shrinks below what was seen.
QMargins Fullest(QMargins seen, QMargins now)
{
    return QMargins(qMax(seen.left(), now.left()), qMax(seen.top(), now.top()),
                    qMax(seen.right(), now.right()), qMax(seen.bottom(), now.bottom()));
}

} // namespace platform_detail::x11::FrameProbe
