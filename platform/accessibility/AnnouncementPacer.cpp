#include "AnnouncementPacer.h"

#include <algorithm>
#include <utility>

namespace platform_detail {

qint64 AnnouncementPacer::SpeakingTime(const QString &text)
{
    constexpr qint64 Role = 900;
    constexpr qint64 PerCharacter = 75;
    qint64 characters = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'[':
            characters += 18; // " левая квадратная "
            break;
        case u']':
            characters += 19; // " правая квадратная "
            break;
        case u'=':
        case u'-':
        case u'\u2212':
            characters += 7; // " равно ", " минус "
            break;
        default:
            ++characters;
        }
    }
    return Role + PerCharacter * characters;
}

void AnnouncementPacer::Offer(qint64 now, Announcement kind, const QString &text, int remaining)
{
    Slot *slot = nullptr;
    switch (kind) {
    case Announcement::Notice:
        // What was waiting belongs to before the command.
        Drop();
        slot = &m_notice;
        break;
    case Announcement::Setting:
        slot = &m_setting;
        break;
    case Announcement::Result:
        slot = &m_result;
        break;
    case Announcement::Last:
        m_line = Slot();
        m_lines = 0;
        slot = &m_last;
        break;
    case Announcement::Line:
        if (m_lines++ == 0)
            m_firstLine = now;
        m_latestLine = now;
        slot = &m_line;
        break;
    }
    slot->text = text;
    slot->offered = now;
    slot->remaining = kind == Announcement::Line ? remaining : -1;
    slot->waiting = true;
}

bool AnnouncementPacer::Waiting() const
{
    return Next() != nullptr;
}

const AnnouncementPacer::Slot *AnnouncementPacer::Next() const
{
    for (const Slot *slot : {&m_notice, &m_setting, &m_result, &m_last, &m_line}) {
        if (slot->waiting)
            return slot;
    }
    return nullptr;
}

qint64 AnnouncementPacer::DueOf(const Slot &slot) const
{
    if (&slot == &m_notice)
        return slot.offered;
    if (&slot == &m_setting)
        return slot.offered + SettleTime;
    const qint64 due = std::max(slot.offered, m_speakingUntil);
    if (&slot != &m_line || slot.remaining < 0 || m_lines < 2)
        return due;
    // Held back while it would still be spoken when the last line comes, at
    // the pace the lines have come so far; due anyway when the last line is
    // late (the stream slowed down or stopped).
    const qint64 pace = (m_latestLine - m_firstLine) / (m_lines - 1);
    const qint64 lastExpected = slot.offered + qint64(slot.remaining) * pace;
    if (due + SpeakingTime(slot.text) <= lastExpected + EndSlack)
        return due;
    return std::max(due, lastExpected + EndSlack);
}

qint64 AnnouncementPacer::Due() const
{
    const Slot *next = Next();
    return next ? DueOf(*next) : -1;
}

QString AnnouncementPacer::Take(qint64 now)
{
    const Slot *next = Next();
    if (!next || now < DueOf(*next))
        return QString();
    Slot &slot = const_cast<Slot &>(*next);
    if (&slot == &m_result)
        m_line = Slot();
    slot.waiting = false;
    m_speakingUntil = now + SpeakingTime(slot.text);
    return std::exchange(slot.text, QString());
}

void AnnouncementPacer::UserActed(qint64 now)
{
    m_speakingUntil = now + UserQuiet;
}

void AnnouncementPacer::Drop()
{
    m_notice = Slot();
    m_setting = Slot();
    m_result = Slot();
    m_last = Slot();
    m_line = Slot();
    m_lines = 0;
}

} // namespace platform_detail
