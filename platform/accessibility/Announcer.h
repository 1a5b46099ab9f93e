#pragma once

#include "AnnouncementPacer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace platform_detail {

// Speaks texts that arrive without a key press to assistive technology, for
// one window. It is a child of the window that takes neither the focus nor the
// mouse and draws nothing; assistive technology sees it with the notification
// role. To announce a text it takes the text as its name and is hidden and
// shown again: a screen reader speaks a notification as it becomes showing.
//
// Announcements are paced by an AnnouncementPacer (by how long each takes to
// say) and go out only while the window is the active window: one offered to
// an inactive window is refused, and what waits is dropped when the window is
// deactivated. A key pressed in the window tells the pacer that the screen
// reader has stopped speaking to say what the key did. What arrives within
// one turn of the event loop is weighed together, so a result goes before the
// lines added with it. UI thread only.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    // The announcer of window, made on the first call; window owns it.
    static Announcer *Of(QWidget *window);

    // Announces text, paced, unless nobody listens (AccessibleListening) or
    // the window is not the active window. remaining: see
    // AnnouncementPacer::Offer.
    void Say(Announcement kind, const QString &text, int remaining = -1);
    // Whether an announcement waits for its turn.
    bool Waiting() const { return m_pacer.Waiting(); }
    // The text announced last; empty before the first.
    QString Said() const { return accessibleName(); }

signals:
    // After text has been announced.
    void Announced(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override { }

private:
    explicit Announcer(QWidget *window);
    // Says what is due now and sets the timer for what waits after it.
    void Flush();
    void Schedule();

    AnnouncementPacer m_pacer;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Announces text for the window that source stands in, through that window's
// announcer, when assistive technology listens and the window is active; the
// announcer is made on first need. UI thread only.
void Announce(QWidget *source, Announcement kind, const QString &text, int remaining = -1);

} // namespace platform_detail

// What the program itself tells a screen reader user, beyond what its controls
// tell. Each is said only while someone listens. UI thread only.
//
// A setting the user has changed (by key or with the arrows), in the window of
// control when it is active; a held key is heard at the value it settles on.
void AnnounceSetting(QWidget *control, const QString &text);
// The program's answer to a command (Stop), in whichever of its windows is
// active, where the user gave it.
void AnnounceInActiveWindow(const QString &text);
