#include "ActivationQueue.h"

#include "x11/Connection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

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
    if (!m_awaited)
        Next();
}

void ActivationQueue::Next()
{
    m_bound.stop();
    m_awaited = nullptr;
    while (!m_pending.isEmpty()) {
        const QPointer<QWidget> window = m_pending.takeFirst();
        if (!window || !window->isVisible())
            continue;
        // Raised only now: some managers (xfwm4) give the focus to a window
        // that is raised, out of the order asked.
        window->raise();
        // The active window takes no new focus, so no answer would come.
        if (window->isActiveWindow())
            continue;
        m_awaited = window;
        window->activateWindow();
        m_bound.start();
        return;
    }
}

// The window manager has not activated the awaited window in time, and Qt,
// which takes its own request for the grant, counts it active while the keys
// go elsewhere. Where the input focus is in one of this program's windows, it
// is moved to the awaited one, as a client that has the focus may do: a
// manager that allows it lets it stand; one that refuses (weston's gives every
// such focus back) sends the focus where it wants it, and Qt follows that.
// Either way Qt's active window is the one that gets the keys.
void ActivationQueue::Refused()
{
    x11::Connection *x = x11::Connection::OfApplication();
    QWindow *handle = m_awaited ? m_awaited->windowHandle() : nullptr;
    if (!x || !handle)
        return;
    const auto focus = x->Ask(xcb_get_input_focus_reply, xcb_get_input_focus(x->Raw()));
    const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_NONE);
    if (focused == xcb_window_t(handle->winId()))
        return;
    bool ours = false;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        ours = ours || (window->handle() && xcb_window_t(window->winId()) == focused);
    if (!ours)
        return;
    xcb_set_input_focus(x->Raw(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(handle->winId()),
                        XCB_CURRENT_TIME);
    x->Flush();
}

} // namespace platform_detail
