#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class QWidget;

namespace platform_detail {

// The activations asked for through WindowSystem::Activate. The requests
// made in one pass of the event loop (the windows one handler shows) are one
// batch: each of its windows is raised, in the order asked, and only the last
// is activated, once the window manager has put the batch's windows on the
// screen; so the focus goes straight to the window that ends up active and
// never passes through the others, where a user would see it move and a
// screen reader announce each window. The next batch waits until that window
// has taken the input focus, or a short bound has passed without that: on X,
// the window manager's offer of the focus and the focus itself each activate
// a window in Qt, and requests overlapping them activate a window twice.
//
// The user's hand wins: a batch is dropped, whatever of it is still to be
// done, once the user has activated another window after it was asked (one
// of the program's outside the batch, or another program's). On X every
// request carries the time of the user's last input when it was asked, so
// that the manager and the server can judge it against the user's later
// actions. One queue per application, owned by it. UI thread only.
class ActivationQueue : public QObject
{
public:
    // The application's queue, made on first use.
    static ActivationQueue *Instance();

    // Raises the shown top-level window and, if it is the last asked for in
    // its batch, activates it, once the window activated for the batch before
    // has taken the input focus (or the bound has passed). Asking again for a
    // window still waiting moves it to the end. A window hidden or deleted by
    // its turn is left out; one already active is only raised.
    void Request(QWidget *window);

    // How long a window is given to take the focus, in milliseconds.
    int Bound() const { return m_bound.interval(); }

private:
    explicit ActivationQueue(QObject *parent);
    void Next();
    void Refused();
    // Where the input focus is in one of this program's windows, asks the
    // manager to activate the awaited window as a user's action; with
    // moveFocus, moves the input focus there too.
    void AskAsUser(bool moveFocus);
    // Where the manager kept the focus on a window of its choice in spite
    // of Refused, moves the input focus back there and takes the urgency off
    // the refused window.
    void FollowManager(const QPointer<QWidget> &refused);
    // Whether the X window is one of this program's top-level windows.
    static bool Ours(quint32 window);
    // Whether the window is the awaited one or one of the batch's.
    bool InBatch(quint32 window) const;
    // The window took the input focus.
    void FocusCame(quint32 window);
    // Whether the user has activated another window since the batch was
    // asked for, as the server and the manager tell now (round trips).
    bool UserActivatedAnother() const;
    // Gives up what is left of the batch and of the wait for it.
    void Drop();

    QList<QPointer<QWidget>> m_pending;
    QPointer<QWidget> m_awaited;
    // A pass of the event loop is to hand the pending batch over.
    bool m_batchOpen = false;
    // Looks, 5 ms apart, for the batch's windows to be on the screen.
    int m_mapLooks = 0;
    QTimer m_bound;
    // On X: the time of the user's input when the batch was asked for, and
    // the program's window that had the input focus then (0: none of them).
    uint32_t m_time = 0;
    quint32 m_focusAtRequest = 0;
};

} // namespace platform_detail
