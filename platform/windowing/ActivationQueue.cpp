#include "ActivationQueue.h"

#include "x11/Connection.h"
#include "x11/EventWatch.h"
#include "x11/FocusSender.h"
#include "x11/PropertyWriter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace platform_detail {

namespace {

using x11::Connection;
using x11::EventWatch;
using x11::FocusSender;

// The native window of a shown window; 0 where it has none.
quint32 Native(const QWidget *window)
{
    const QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle && handle->handle() ? quint32(handle->winId()) : 0;
}

} // namespace

ActivationQueue *ActivationQueue::Instance()
{
    // Cleared when the application deletes the queue.
    static QPointer<ActivationQueue> instance;
    if (!instance)
        instance = new ActivationQueue(qApp);
    return instance;
}

ActivationQueue::ActivationQueue(QObject *parent) : QObject(parent)
{
    m_bound.setSingleShot(true);
    m_bound.setInterval(250);
    connect(&m_bound, &QTimer::timeout, this, [this] {
        Refused();
        Next();
    });
    if (EventWatch *events = EventWatch::OfApplication()) {
        connect(events, &EventWatch::FocusIn, this, &ActivationQueue::FocusCame);
        connect(events, &EventWatch::FocusOut, this, [this] {
            if ((m_awaited || !m_pending.isEmpty()) && UserActivatedAnother())
                Drop();
        });
        connect(events, &EventWatch::UserPressed, this, [this](quint32 window, uint32_t time) {
            // A press after the request, in a window of the program the
            // batch leaves alone: the user works there now.
            if ((m_awaited || !m_pending.isEmpty()) && int32_t(time - m_time) > 0 && Ours(window)
                && !InBatch(window))
                Drop();
        });
    } else {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
            if (m_awaited && focused && focused == m_awaited->windowHandle())
                QTimer::singleShot(0, this, &ActivationQueue::Next);
        });
    }
}

void ActivationQueue::Request(QWidget *window)
{
    // What the user was doing when the batch was asked for: the time of the
    // input that asked, and the window it came to.
    if (EventWatch *events = EventWatch::OfApplication()) {
        if (m_pending.isEmpty())
            m_focusAtRequest = events->Working();
        m_time = events->UserTime();
    }
    m_pending.removeAll(window);
    m_pending.append(window);
    // The rest of the batch comes in the same pass of the event loop.
    if (!m_awaited && !std::exchange(m_batchOpen, true))
        QTimer::singleShot(0, this, &ActivationQueue::Next);
}

void ActivationQueue::FocusCame(quint32 window)
{
    if (m_awaited && window == Native(m_awaited)) {
        Next();
        return;
    }
    // Another of the program's windows than the batch's, activated since it
    // was asked for: by the user (or by the manager on the user's behalf).
    if ((m_awaited || !m_pending.isEmpty()) && Ours(window) && !InBatch(window)
        && window != m_focusAtRequest)
        Drop();
}

bool ActivationQueue::InBatch(quint32 window) const
{
    if (window == Native(m_awaited))
        return true;
    return std::any_of(m_pending.cbegin(), m_pending.cend(),
                       [window](const QPointer<QWidget> &w) { return window == Native(w); });
}

bool ActivationQueue::UserActivatedAnother() const
{
    Connection *x = Connection::OfApplication();
    // Only a request made while the user worked in the program can be
    // overtaken by the user's leaving it; at start-up the focus is anywhere.
    if (!x || !m_focusAtRequest)
        return false;
    const FocusSender focus(*x);
    const quint32 focused = focus.InputFocus();
    if (Ours(focused) && focused != m_focusAtRequest && !InBatch(focused))
        return true;
    // The manager shows another program's window active.
    const quint32 active = focus.ActiveWindow(m_focusAtRequest);
    return active && !Ours(active);
}

void ActivationQueue::Drop()
{
    m_pending.clear();
    m_awaited = nullptr;
    m_bound.stop();
    m_mapLooks = 0;
    // A Next already queued finds nothing to do.
}

void ActivationQueue::Next()
{
    m_bound.stop();
    m_awaited = nullptr;
    // The batch waits until the manager has put each of its windows on the
    // screen (a few milliseconds; bounded): managers that focus every window
    // they map (e.g. fluxbox, evilwm) would otherwise take the focus from the
    // window activated to the last one they map.
    const bool unmapped = std::any_of(m_pending.cbegin(), m_pending.cend(), [](const auto &window) {
        return window && window->isVisible() && window->windowHandle()
                && !window->windowHandle()->isExposed();
    });
    if (unmapped && m_mapLooks++ < 60) {
        m_batchOpen = true;
        QTimer::singleShot(5, this, &ActivationQueue::Next);
        return;
    }
    m_mapLooks = 0;
    m_batchOpen = false;
    // The user may have moved on while the batch waited its turn.
    if (!m_pending.isEmpty() && UserActivatedAnother()) {
        Drop();
        return;
    }
    QPointer<QWidget> last;
    for (const QPointer<QWidget> &window : std::exchange(m_pending, {})) {
        if (!window || !window->isVisible())
            continue;
        // Raised only now: a manager may give the focus to a window that
        // is raised (e.g. xfwm4), out of the order asked.
        window->raise();
        last = window;
    }
    // The active window takes no new focus, so no answer would come.
    if (!last || last->isActiveWindow())
        return;
    m_awaited = last;
    Connection *x = Connection::OfApplication();
    if (!x) {
        last->activateWindow();
        m_bound.start();
        return;
    }
    // The program's own request, with the time of the user's action and the
    // program's window that has the focus.
    const FocusSender focus(*x);
    const quint32 focused = focus.InputFocus();
    focus.RequestActive(Native(last), m_time, false, Ours(focused) ? focused : 0);
    x->Flush();
    // Where the user is working in this program, the request goes out at
    // once as a user's action too: managers that ignore an application's
    // request (e.g. evilwm, herbstluftwm) carry it out without the bound's wait.
    AskAsUser(false);
    m_bound.start();
}

// The window manager has not activated the awaited window in time, and Qt,
// which takes its own request for the grant, counts it active while the keys
// go elsewhere. Where the input focus is in one of this program's windows, so
// that the user is working in it, the request is made again as one that
// carries out a user's action (source 2: a manager may ignore an
// application's request and keep showing the window it activated last, e.g.
// evilwm), and the focus is moved to the awaited window, as a client that has
// the focus may do: a manager that allows it lets it stand; one that refuses
// (e.g. weston's, which gives every such focus back) sends the focus where it
// wants it, and Qt follows that. Either way Qt's active window is the one that gets the keys. Not
// where the user has activated another window meanwhile.
void ActivationQueue::Refused()
{
    if (UserActivatedAnother()) {
        Drop();
        return;
    }
    AskAsUser(true);
    QTimer::singleShot(150, this, [this, refused = m_awaited] { FollowManager(refused); });
}

// Some managers (e.g. sway's) let a focus a program sets stand in X, but keep
// showing as active, and giving their own keyboard to, the window they chose
// (the last one they mapped), and turn the request into an urgency mark. The
// keys must go to the window the manager shows active: where the focus moved
// by Refused still stands on the refused window while the manager's active
// window is another of this program's, the focus goes back there (Qt follows
// it), and the refused window's hints are written again without urgency, so
// that the mark goes too. A manager that gives the focus back itself
// (e.g. weston's) or shows the window activated (all others) is left alone.
void ActivationQueue::FollowManager(const QPointer<QWidget> &refused)
{
    Connection *x = Connection::OfApplication();
    const quint32 id = Native(refused);
    // A later request is the one that counts now.
    if (!x || !id || m_awaited)
        return;
    const FocusSender focus(*x);
    if (focus.InputFocus() != id)
        return;
    const quint32 active = focus.ActiveWindow(id);
    if (!active || active == id || !Ours(active))
        return;
    focus.SetFocus(active, m_time);
    x11::PropertyWriter(*x).ClearUrgency(id);
    x->Flush();
}

bool ActivationQueue::Ours(quint32 window)
{
    if (!window)
        return false;
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](QWindow *ours) {
        return ours->handle() && quint32(ours->winId()) == window;
    });
}

void ActivationQueue::AskAsUser(bool moveFocus)
{
    Connection *x = Connection::OfApplication();
    const quint32 id = Native(m_awaited);
    if (!x || !id)
        return;
    const FocusSender focus(*x);
    const quint32 focused = focus.InputFocus();
    if (focused == id || !Ours(focused))
        return;
    focus.RequestActive(id, m_time, true, focused);
    if (moveFocus)
        focus.SetFocus(id, m_time);
    x->Flush();
}

} // namespace platform_detail
