/*
 * Holds back texts until they may be spoken, without a timer of its own: the caller offers a text,
 * asks Due when to come back, and calls Take then. The interval runs from the moment a text is
 * taken, not from when it was offered.
 */
#include "AnnouncementPacer.h"

#include <algorithm>
#include <utility>

namespace platform_detail {

void AnnouncementPacer::Offer(qint64 now, Announcement kind, const QString &text)
{
    Slot &slot = SlotOf(kind);
    slot.text = text;
    slot.offered = now;
    slot.waiting = true;
}

bool AnnouncementPacer::Waiting() const
{
    return m_result.waiting || m_line.waiting;
}

const AnnouncementPacer::Slot *AnnouncementPacer::Next() const
{
    if (m_result.waiting)
        return &m_result;
    if (m_line.waiting)
        return &m_line;
    return nullptr;
}

qint64 AnnouncementPacer::Due() const
{
    const Slot *next = Next();
    if (!next)
        return -1;
    // After a text said at 5000, one offered at 5200 is due at 6000, and one offered at 7000 at
    // once. Without m_saidAny the first text would wait until 1000.
    return m_saidAny ? std::max(next->offered, m_lastSaid + Interval) : next->offered;
}

QString AnnouncementPacer::Take(qint64 now)
{
    const qint64 due = Due();
    if (due < 0 || now < due)
        return QString();
    Slot &slot = m_result.waiting ? m_result : m_line;
    slot.waiting = false;
    m_saidAny = true;
    m_lastSaid = now;
    return std::exchange(slot.text, QString());
}

void AnnouncementPacer::Drop()
{
    m_result = Slot();
    m_line = Slot();
}

} // namespace platform_detail
