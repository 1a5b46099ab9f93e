#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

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
// a window in Qt, and requests overlapping them activate a window twice. One
// queue per application, owned by it. UI thread only.
class ActivationQueue : public QObject, public QAbstractNativeEventFilter
{
public:
    // The application's queue, made on first use.
    static ActivationQueue *Instance();
    ~ActivationQueue() override;

    // Raises the shown top-level window and, if it is the last asked for in
    // its batch, activates it, once the window activated for the batch before
    // has taken the input focus (or the bound has passed). Asking again for a
    // window still waiting moves it to the end. A window hidden or deleted by
    // its turn is left out; one already active is only raised.
    void Request(QWidget *window);

    // How long a window is given to take the focus, in milliseconds.
    int Bound() const { return m_bound.interval(); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;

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
    static bool Ours(uint32_t window);

    QList<QPointer<QWidget>> m_pending;
    QPointer<QWidget> m_awaited;
    // A pass of the event loop is to hand the pending batch over.
    bool m_batchOpen = false;
    // Looks, 5 ms apart, for the batch's windows to be on the screen.
    int m_mapLooks = 0;
    QTimer m_bound;
};

} // namespace platform_detail
