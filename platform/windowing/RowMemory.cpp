/*
 * Keeps one snapshot of the row, which later rows are compared with. After LinedUp it holds the
 * places asked for, until Settled replaces them with those found; a move by the user sets a flag
 * that nothing here clears.
 */
#include "RowMemory.h"

namespace platform_detail {

void RowMemory::Remember(const Row &row)
{
    m_manager = row.manager;
    m_windows = row.windows;
}

void RowMemory::LinedUp(Row by, const QList<QRect> &placed)
{
    if (placed.size() == by.windows.size()) {
        for (qsizetype i = 0; i < placed.size(); ++i)
            by.windows[i].outer = placed[i];
    }
    Remember(by);
}

bool RowMemory::Settled(const Row &now)
{
    // On false the old snapshot stays, so LineUpAgainAt still finds the frames different.
    if (!SameFrames(now))
        return false;
    Remember(now);
    return true;
}

bool RowMemory::SameFrames(const Row &now) const
{
    if (now.manager != m_manager || now.windows.size() != m_windows.size())
        return false;
    for (qsizetype i = 0; i < now.windows.size(); ++i) {
        if (now.windows[i].holder != m_windows[i].holder
            || now.windows[i].frame != m_windows[i].frame)
            return false;
    }
    return true;
}

void RowMemory::FramesMoved(const Row &now)
{
    // Matching frames also mean lists of equal length, which the shared index below relies on.
    if (m_userMoved || !SameFrames(now))
        return;
    for (qsizetype i = 0; i < now.windows.size(); ++i) {
        const std::optional<QRect> &put = m_windows[i].outer;
        const std::optional<QRect> &outer = now.windows[i].outer;
        // Only the corner counts: a resize that leaves it in place is no move.
        if (put && outer && outer->topLeft() != put->topLeft()) {
            m_userMoved = true;
            return;
        }
    }
}

std::optional<QPoint> RowMemory::LineUpAgainAt(const Row &now)
{
    if (!Kept())
        return std::nullopt;
    if (SameFrames(now)) {
        FramesMoved(now);
        return std::nullopt;
    }
    // Kept() has established that a first window and its rectangle exist.
    return m_windows.first().outer->topLeft();
}

} // namespace platform_detail
