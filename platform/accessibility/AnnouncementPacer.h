#pragma once

#include "AccessibleEvents.h"

#include <QString>
#include <QtGlobal>

namespace platform_detail {

// Decides when a window's announcements are spoken, paced by speech rather
// than by the clock: the next one is never handed out before the one said
// before it has likely been spoken (SpeakingTime), since a screen reader
// queues what it is given and would fall ever further behind.
//
// What cannot be said at once waits, one of each kind; a newer one of the
// same kind replaces the one waiting. Near the end of a stream of lines whose
// length is known (Offer's remaining), a line is held back when speaking it
// would still go on well after the last line is expected, so that the last
// line is heard within about EndSlack of its coming.
//
// Times are milliseconds of one steady clock, given by the caller, so that the
// pacing is the same whatever the clock. Not thread-safe: the owner's thread
// only.
class AnnouncementPacer
{
public:
    // How long a Setting waits for a newer one: longer than a held key's
    // repeat (25 a second on X by default), short enough to feel immediate.
    static constexpr qint64 SettleTime = 250;
    // How much later than its coming the last line of a stream may start.
    static constexpr qint64 EndSlack = 1500;
    // What the screen reader is left to say of the user's own act (a key
    // pressed in the window: the focused line, the new value; the window
    // becoming active: its title and focus) before anything arrived is said.
    static constexpr qint64 UserQuiet = 2000;

    // How long a screen reader likely takes to say text, in milliseconds.
    // Measured with Orca 43 and speech-dispatcher with espeak-ng at Orca's
    // default rate: about 900 ms for the role it says first ("уведомление")
    // and 75 ms a character as spoken; at Orca's default punctuation level
    // "[" and "]" are spoken as "левая квадратная" and "правая квадратная",
    // "=" as "равно" and a minus as "минус", each a word with its blanks.
    static qint64 SpeakingTime(const QString &text);

    // Text of kind, offered at now; it waits until Take hands it out. For a
    // Line, remaining is how many more lines of its stream are to come (the
    // last itself offered as Last), or -1 when that is not known.
    void Offer(qint64 now, Announcement kind, const QString &text, int remaining = -1);
    // Whether an announcement waits.
    bool Waiting() const;
    // When the next waiting announcement may be said, -1 when nothing waits.
    qint64 Due() const;
    // The announcement to say at now, taken from the waiting ones, or an empty
    // string when none waits or none is due yet.
    QString Take(qint64 now);
    // The user acted in the window at now (a key, or making it active): the
    // screen reader has stopped speaking and says what the act did; what
    // arrives waits UserQuiet.
    void UserActed(qint64 now);
    // Forgets what waits; what is being said stays counted.
    void Drop();

private:
    struct Slot
    {
        QString text;
        qint64 offered = 0;
        int remaining = -1;
        bool waiting = false;
    };
    // The waiting slot that goes next, by kind; null when none waits.
    const Slot *Next() const;
    qint64 DueOf(const Slot &slot) const;

    Slot m_notice;
    Slot m_setting;
    Slot m_result;
    Slot m_last;
    Slot m_line;
    // Until when what was said last is likely being spoken.
    qint64 m_speakingUntil = 0;
    // When the first and the latest line of the stream were offered, and how
    // many lines it has had: the pace its lines come at.
    qint64 m_firstLine = 0;
    qint64 m_latestLine = 0;
    int m_lines = 0;
};

} // namespace platform_detail
