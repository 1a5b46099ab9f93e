#include "EventWatch.h"

#include "Connection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <utility>

#include <cstdlib>

namespace platform_detail::x11 {

namespace {

// Whether a is later than b on the server's clock, which wraps around.
bool IsLater(uint32_t a, uint32_t b)
{
    return int32_t(a - b) > 0;
}

// The server's time now, from a private connection: a property changed on
// a window of its own, and the time the server tells of the change. Zero
// where the display does not open.
uint32_t AskServerTime()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    uint32_t time = 0;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            0, nullptr);
        xcb_flush(c);
        while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
            const bool told = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (told)
                time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            std::free(event);
            if (told)
                break;
        }
    }
    xcb_disconnect(c);
    return time;
}

} // namespace

EventWatch *EventWatch::OfApplication()
{
    static QPointer<EventWatch> instance;
    if (!instance && Connection::OfApplication())
        instance = new EventWatch(qGuiApp);
    return instance;
}

EventWatch::EventWatch(QObject *application) : QObject(application)
{
    const Connection *x = Connection::OfApplication();
    m_extents = x->Atom(AtomName::NetFrameExtents);
    m_check = x->Atom(AtomName::NetSupportingWmCheck);
    // A manager that comes tells of itself on the root window: the root's
    // property changes are selected, beside what Qt selects there.
    xcb_connection_t *c = x->Raw();
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        const auto attributes
                = x->Ask(xcb_get_window_attributes_reply, xcb_get_window_attributes(c, root));
        if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        }
    }
    x->Flush();
    qApp->installNativeEventFilter(this);
}

EventWatch::~EventWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

uint32_t EventWatch::UserTime()
{
    if (m_delivering && m_delivered)
        return m_delivered;
    if (!m_latest)
        m_latest = AskServerTime();
    return m_latest;
}

bool EventWatch::IsRepeat(quint32 keycode, quint32 time) const
{
    return time && m_repeat.keycode == keycode && m_repeat.time == time;
}

bool EventWatch::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // What its handlers ask for, they ask for as the user's action, at
        // its time (the X time; none for an input another program sent).
        if (!event->spontaneous())
            break;
        if (const quint64 time = static_cast<QInputEvent *>(event)->timestamp())
            m_delivered = uint32_t(time);
        else
            m_delivered = m_input;
        if (!std::exchange(m_delivering, true))
            QTimer::singleShot(0, this, [this] { m_delivering = false; });
        break;
    default:
        break;
    }
    return false;
}

void EventWatch::Seen(uint32_t time)
{
    if (time && (!m_latest || IsLater(time, m_latest)))
        m_latest = time;
}

template<class Signal, class... Args>
void EventWatch::Later(Signal signal, Args... args)
{
    QTimer::singleShot(0, this, [this, signal, args...] { (this->*signal)(args...); });
}

bool EventWatch::nativeEventFilter(const QByteArray &type, void *message, qintptr *)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        // Key and button events share the layout up to the time.
        const auto *input = static_cast<const xcb_key_press_event_t *>(message);
        Seen(input->time);
        m_input = input->time ? input->time : m_latest;
        const uint8_t kind = event->response_type & 0x7f;
        m_inputWindow = input->event;
        // Qt hands the input over through the window it came to: watched
        // there, not on the application, where the events the workers post
        // pass too.
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->handle() && quint32(window->winId()) == input->event
                && !m_watched.contains(window)) {
                window->installEventFilter(this);
                m_watched.append(window);
            }
        }
        // The server's repeat of a key held down: its release and the next
        // press come at the same time.
        if (kind == XCB_KEY_RELEASE)
            m_released = {input->detail, input->time};
        else if (kind == XCB_KEY_PRESS && m_released.keycode == input->detail
                 && m_released.time == input->time)
            m_repeat = {input->detail, input->time};
        if (kind == XCB_KEY_PRESS || kind == XCB_BUTTON_PRESS)
            Later(&EventWatch::UserPressed, quint32(input->event), m_input);
        break;
    }
    case XCB_MOTION_NOTIFY:
        Seen(static_cast<const xcb_motion_notify_event_t *>(message)->time);
        break;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        Seen(static_cast<const xcb_enter_notify_event_t *>(message)->time);
        break;
    case XCB_CONFIGURE_NOTIFY:
    case XCB_EXPOSE:
    case XCB_MAP_NOTIFY:
        Later(&EventWatch::FrameMayChange);
        break;
    case XCB_REPARENT_NOTIFY:
        Later(&EventWatch::FrameMayChange);
        Later(&EventWatch::ManagerMayChange);
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
        Seen(property->time);
        if (property->atom == m_extents) {
            Later(&EventWatch::FrameMayChange);
            Later(&EventWatch::ManagerMayChange);
        } else if (property->atom == m_check) {
            Later(&EventWatch::ManagerMayChange);
        }
        break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        // The focus moving inside the window, or to the pointer's window,
        // is no change of the window that has it; nor is a keyboard grab's
        // taking it for a moment (the focus comes back once the grab ends).
        const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
        if (focus->detail == XCB_NOTIFY_DETAIL_INFERIOR
            || focus->detail > XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL)
            break;
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN) {
            m_focused = focus->event;
            Later(&EventWatch::FocusIn, quint32(focus->event));
        } else if (focus->mode == XCB_NOTIFY_MODE_NORMAL) {
            if (m_focused == focus->event)
                m_focused = 0;
            Later(&EventWatch::FocusOut, quint32(focus->event));
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace platform_detail::x11
