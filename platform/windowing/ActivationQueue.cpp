#include "ActivationQueue.h"

#include "x11/Connection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace platform_detail {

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
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        qApp->installNativeEventFilter(this);
    } else {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
            if (m_awaited && focused && focused == m_awaited->windowHandle())
                QTimer::singleShot(0, this, &ActivationQueue::Next);
        });
    }
}

ActivationQueue::~ActivationQueue()
{
    // The queue goes with the application; while it is being destroyed,
    // there is no instance left to take the filter off.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool ActivationQueue::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (!m_awaited || type != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
        return false;
    const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
    const QWindow *handle = m_awaited->windowHandle();
    // After Qt has handled this event itself.
    if (handle && focus->event == xcb_window_t(handle->winId()))
        QTimer::singleShot(0, this, &ActivationQueue::Next);
    return false;
}

void ActivationQueue::Request(QWidget *window)
{
    m_pending.removeAll(window);
    m_pending.append(window);
    // The rest of the batch comes in the same pass of the event loop.
    if (!m_awaited && !std::exchange(m_batchOpen, true))
        QTimer::singleShot(0, this, &ActivationQueue::Next);
}

void ActivationQueue::Next()
{
    m_bound.stop();
    m_awaited = nullptr;
    // The batch waits until the manager has put each of its windows on the
    // screen (a few milliseconds; bounded): managers that focus every window
    // they map (fluxbox, evilwm) would otherwise take the focus from the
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
    QPointer<QWidget> last;
    for (const QPointer<QWidget> &window : std::exchange(m_pending, {})) {
        if (!window || !window->isVisible())
            continue;
        // Raised only now: some managers (xfwm4) give the focus to a window
        // that is raised, out of the order asked.
        window->raise();
        last = window;
    }
    // The active window takes no new focus, so no answer would come.
    if (!last || last->isActiveWindow())
        return;
    m_awaited = last;
    last->activateWindow();
    // Where the user is working in this program, the request goes out at
    // once as a user's action too: managers that ignore an application's
    // request (evilwm, herbstluftwm) carry it out without the bound's wait.
    AskAsUser(false);
    m_bound.start();
}

// The window manager has not activated the awaited window in time, and Qt,
// which takes its own request for the grant, counts it active while the keys
// go elsewhere. Where the input focus is in one of this program's windows, so
// that the user is working in it, the request is made again as one that
// carries out a user's action (source 2: evilwm ignores an application's
// request and keeps showing the window it activated last), and the focus is
// moved to the awaited window, as a client that has the focus may do: a
// manager that allows it lets it stand; one that refuses (weston's gives
// every such focus back) sends the focus where it wants it, and Qt follows
// that. Either way Qt's active window is the one that gets the keys.
void ActivationQueue::Refused()
{
    AskAsUser(true);
    QTimer::singleShot(150, this, [this, refused = m_awaited] { FollowManager(refused); });
}

// Some managers (sway's) let a focus a program sets stand in X, but keep
// showing as active, and giving their own keyboard to, the window they chose
// (the last one they mapped), and turn the request into an urgency mark. The
// keys must go to the window the manager shows active: where the focus moved
// by Refused still stands on the refused window while the manager's active
// window is another of this program's, the focus goes back there (Qt follows
// it), and the refused window's hints are written again without urgency, so
// that the mark goes too. A manager that gives the focus back itself
// (weston's) or shows the window activated (all others) is left alone.
void ActivationQueue::FollowManager(const QPointer<QWidget> &refused)
{
    x11::Connection *x = x11::Connection::OfApplication();
    QWindow *handle = refused ? refused->windowHandle() : nullptr;
    // A later request is the one that counts now.
    if (!x || !handle || m_awaited)
        return;
    const xcb_window_t id = xcb_window_t(handle->winId());
    const auto focus = x->Ask(xcb_get_input_focus_reply, xcb_get_input_focus(x->Raw()));
    if (!focus || focus->focus != id)
        return;
    const QList<uint32_t> active
            = x->Property(x->Root(id), x->Atom(x11::AtomName::NetActiveWindow), XCB_ATOM_WINDOW);
    if (active.isEmpty() || active.first() == id || !Ours(active.first()))
        return;
    xcb_set_input_focus(x->Raw(), XCB_INPUT_FOCUS_PARENT, active.first(), XCB_CURRENT_TIME);
    QList<uint32_t> hints = x->Property(id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    if (!hints.isEmpty()) {
        constexpr uint32_t urgency = 1u << 8;
        hints.first() &= ~urgency;
        xcb_change_property(x->Raw(), XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS,
                            XCB_ATOM_WM_HINTS, 32, uint32_t(hints.size()), hints.constData());
    }
    x->Flush();
}

bool ActivationQueue::Ours(uint32_t window)
{
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [window](QWindow *ours) {
        return ours->handle() && xcb_window_t(ours->winId()) == window;
    });
}

void ActivationQueue::AskAsUser(bool moveFocus)
{
    x11::Connection *x = x11::Connection::OfApplication();
    QWindow *handle = m_awaited ? m_awaited->windowHandle() : nullptr;
    if (!x || !handle)
        return;
    const auto focus = x->Ask(xcb_get_input_focus_reply, xcb_get_input_focus(x->Raw()));
    const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_NONE);
    if (focused == xcb_window_t(handle->winId()))
        return;
    if (!Ours(focused))
        return;
    const xcb_window_t id = xcb_window_t(handle->winId());
    if (const xcb_window_t root = x->Root(id)) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = x->Atom(x11::AtomName::NetActiveWindow);
        message.data.data32[0] = 2; // a user's action
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = focused;
        xcb_send_event(x->Raw(), false, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
    }
    if (moveFocus)
        xcb_set_input_focus(x->Raw(), XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    x->Flush();
}

} // namespace platform_detail
