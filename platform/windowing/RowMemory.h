#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <optional>

namespace platform_detail {

// What a lined-up row is judged against when the window system tells of a
// change: the window manager and, for each window, its outer rectangle, its
// frame (device pixels) and the window that holds the frame, as they stood
// once the row stood still. A row the manager has framed anew (one started
// late, replaced or started again) is to be lined up again where its first
// window stood; one whose window the user has moved, in the same frames, is
// the user's from then on and never lined up again. A value; any thread.
class RowMemory
{
public:
    // One window of the row as the window system shows it; all empty where
    // it is not on the screen.
    struct Window
    {
        std::optional<QRect> outer;
        std::optional<QMargins> frame;
        std::optional<quint32> holder;
    };
    // The row as it stands, and the manager that frames it.
    struct Row
    {
        std::optional<quint32> manager;
        QList<Window> windows;
    };

    // Where the row stands now that it stands still: what later changes are
    // judged against.
    void Remember(const Row &row);

    // The row has just been lined up by the frames of by, its windows' outer
    // rectangles put at placed (one for each window; empty where the row
    // could only be placed by its estimate). Until it stands still again,
    // it is judged by these frames and places.
    void LinedUp(Row by, const QList<QRect> &placed);
    // The row lined up stands still again: where it stands in the frames it
    // was lined up by, that is remembered, and true. False where the manager
    // has framed it anew meanwhile (e.g. one that shows its check window
    // before it reparents the windows): the row is to be lined up again, at
    // LineUpAgainAt, the new frames not taken for where it stands.
    bool Settled(const Row &now);

    // Whether the row stands in the frames remembered, of the manager
    // remembered: a manager that sets a window's frame extents again as it
    // moves it (e.g. openbox) has not changed.
    bool SameFrames(const Row &now) const;

    // Frames moved with no change of manager: where a window of the row
    // stands elsewhere than it was put, in the same frame, the user has
    // moved it, and the row is no longer kept.
    void FramesMoved(const Row &now);

    // Whether the user has moved a window of the row: the row is the user's.
    bool UserMoved() const { return m_userMoved; }
    // Whether the row is still to be kept in line: the first window's place
    // is remembered and the user has moved none of the row.
    bool Kept() const { return !m_userMoved && !m_windows.isEmpty() && m_windows.first().outer; }

    // The manager may have changed and the row stands still again: where the
    // first window's outer corner goes to line the row up again by the new
    // frames; empty where the frames are the ones remembered (a frame moved,
    // judged by FramesMoved) or the row is no longer kept.
    std::optional<QPoint> LineUpAgainAt(const Row &now);

private:
    std::optional<quint32> m_manager;
    QList<Window> m_windows;
    bool m_userMoved = false;
};

} // namespace platform_detail
