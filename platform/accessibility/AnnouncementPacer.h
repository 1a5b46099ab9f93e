#pragma once

#include <QString>
#include <QtGlobal>

namespace platform_detail {

// What an announcement tells. At one moment a result goes before a line.
enum class Announcement { Result, Line };

// Decides when a window's announcements are spoken: at most one per interval.
// What cannot be said at once waits, one of each kind; a newer one of the
// same kind replaces the one waiting, and a waiting result is said before a
// waiting line. Times are milliseconds of one steady clock, given by the
// caller, so that the pacing is the same whatever the clock. Not thread-safe:
// the owner's thread only.
class AnnouncementPacer
{
public:
    static constexpr qint64 Interval = 1000;

    // Text of kind, offered at now; it waits until Take hands it out.
    void Offer(qint64 now, Announcement kind, const QString &text);
    // Whether an announcement waits.
    bool Waiting() const;
    // When the waiting announcement may be said: the moment it was offered
    // when nothing has been said for an interval, else an interval after the
    // last one said. -1 when nothing waits.
    qint64 Due() const;
    // The announcement to say at now, taken from the waiting ones, or an empty
    // string when none waits or the interval since the last one has not passed.
    QString Take(qint64 now);
    // Forgets what waits; what was said stays counted for the interval.
    void Drop();

private:
    struct Slot
    {
        QString text;
        qint64 offered = 0;
        bool waiting = false;
    };
    Slot &SlotOf(Announcement kind) { return kind == Announcement::Result ? m_result : m_line; }
    const Slot *Next() const;

    Slot m_result;
    Slot m_line;
    bool m_saidAny = false;
    qint64 m_lastSaid = 0;
};

} // namespace platform_detail
