#include "WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "x11/Connection.h"
#include "x11/FrameReader.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace platform_detail {

namespace {

using x11::AtomName;
using x11::Connection;

Connection *X11()
{
    return Connection::OfApplication();
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The frame Qt's platform knows for the window, in device pixels.
QMargins QtFrame(QWidget *window, QWindow *handle)
{
    return (QMarginsF(handle->frameMargins()) * window->devicePixelRatioF()).toMargins();
}

// What the window system has told of one window's frame; a child of the
// window, so it goes with it.
class FrameRecord : public QObject
{
    Q_OBJECT

public:
    explicit FrameRecord(QWidget *window) : QObject(window) { }

    // The record of window; created where create is set, else null if none.
    static FrameRecord *Of(QWidget *window, bool create)
    {
        auto *record = window->findChild<FrameRecord *>(QString(), Qt::FindDirectChildrenOnly);
        return record || !create ? record : new FrameRecord(window);
    }

    // The frame was asked for in advance and the answer is not in.
    bool asked = false;
    // The answer, once in; null where nothing frames the window.
    std::optional<QMargins> answered;
    // The fullest frame seen drawn by the 32-bit manager window drawn.
    xcb_window_t drawn = XCB_NONE;
    QMargins fullest;
};

// The native window, created where it does not exist yet.
xcb_window_t Native(QWidget *window)
{
    return xcb_window_t(window->winId());
}

// The native window; none where it does not exist yet.
xcb_window_t Existing(QWidget *window)
{
    return xcb_window_t(window->internalWinId());
}

// The activations asked for through Activate. The requests made in one pass
// of the event loop (the windows one handler shows) are one batch: each of
// its windows is raised, in the order asked, and only the last is activated,
// so the focus goes straight to the window that ends up active and never
// passes through the others on the way, where a user would see it move and a
// screen reader announce each window. The next batch waits until the window
// activated has taken the input focus, or a short bound has passed without
// that: on X, the window manager's offer of the focus and the focus itself
// each activate a window in Qt, and requests overlapping them activate a
// window twice. UI thread only.
class ActivationQueue : public QObject, public QAbstractNativeEventFilter
{
public:
    static void Request(QWidget *window)
    {
        static QPointer<ActivationQueue> instance;
        if (!instance)
            instance = new ActivationQueue(qApp);
        instance->Add(window);
    }

    ~ActivationQueue() override
    {
        // The queue goes with the application; while it is being destroyed,
        // there is no instance left to take the filter off.
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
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

private:
    explicit ActivationQueue(QObject *parent) : QObject(parent)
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

    void Add(QWidget *window)
    {
        m_pending.removeAll(window);
        m_pending.append(window);
        // The rest of the batch comes in the same pass of the event loop.
        if (!m_awaited && !std::exchange(m_batchOpen, true))
            QTimer::singleShot(0, this, &ActivationQueue::Next);
    }

    void Next()
    {
        m_bound.stop();
        m_awaited = nullptr;
        // The batch waits until the manager has put each of its windows on
        // the screen (a few milliseconds; bounded): managers that focus every
        // window they map (fluxbox, evilwm) would otherwise take the focus
        // from the window activated, to the last one they map.
        const bool unmapped = std::any_of(m_pending.cbegin(), m_pending.cend(), [](auto &window) {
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
            // Raised only now: some managers (xfwm4) give the focus to a
            // window that is raised, out of the order asked.
            window->raise();
            last = window;
        }
        // The active window takes no new focus, so no answer would come.
        if (!last || last->isActiveWindow())
            return;
        m_awaited = last;
        last->activateWindow();
        m_bound.start();
    }

    // The window manager has not activated the awaited window in time, and
    // Qt, which takes its own request for the grant, counts it active while
    // the keys go elsewhere. Where the input focus is in one of this
    // program's windows, so that the user is working in it, the request is
    // made again as one that carries out a user's action (source 2: evilwm
    // ignores an application's request, and keeps showing the window it
    // activated last), and the focus is moved to the awaited window, as a
    // client that has the focus may do: a manager that allows it lets it
    // stand; one that refuses (weston's gives every such focus back) sends
    // the focus where it wants it, and Qt follows that. Either way Qt's
    // active window is the one that gets the keys.
    void Refused()
    {
        Connection *x = X11();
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
        const xcb_window_t id = xcb_window_t(handle->winId());
        if (const xcb_window_t root = x->Root(id)) {
            xcb_client_message_event_t message = {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = id;
            message.type = x->Atom(AtomName::NetActiveWindow);
            message.data.data32[0] = 2; // a user's action
            message.data.data32[1] = XCB_CURRENT_TIME;
            message.data.data32[2] = focused;
            xcb_send_event(x->Raw(), false, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT
                                   | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&message));
        }
        xcb_set_input_focus(x->Raw(), XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
        x->Flush();
    }

    QList<QPointer<QWidget>> m_pending;
    QPointer<QWidget> m_awaited;
    // A pass of the event loop is to hand the pending batch over.
    bool m_batchOpen = false;
    // Looks, 5 ms apart, for the batch's windows to be on the screen.
    int m_mapLooks = 0;
    QTimer m_bound;
};

} // namespace

void WindowSystem::ChoosePlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

bool WindowSystem::CanPlaceWindows()
{
    return !OnWayland();
}

bool WindowSystem::CanSetOpacity()
{
    return !OnWayland();
}

void WindowSystem::RequestFrame(QWidget *window)
{
    const xcb_window_t id = Native(window);
    Connection *x = X11();
    if (!x)
        return;
    const xcb_window_t root = x->Root(id);
    if (!root)
        return;
    FrameRecord *record = FrameRecord::Of(window, true);
    // Without a window manager nothing frames the window: the answer is known.
    if (!x->HasProperty(root, x->Atom(AtomName::NetSupportingWmCheck), XCB_ATOM_WINDOW)) {
        record->answered = QMargins();
        return;
    }
    // One that cannot estimate a frame is not asked.
    const xcb_atom_t request = x->Atom(AtomName::NetRequestFrameExtents);
    if (!x->Property(root, x->Atom(AtomName::NetSupported), XCB_ATOM_ATOM).contains(request))
        return;

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(x->Raw(), false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    x->Flush();
    record->asked = true;
}

void WindowSystem::AwaitExpectedFrames(const QList<QWidget *> &windows, int timeoutMs)
{
    Connection *x = X11();
    if (!x)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool waiting = false;
        for (QWidget *window : windows) {
            FrameRecord *record = FrameRecord::Of(window, false);
            const xcb_window_t id = Existing(window);
            if (!id || !record || !record->asked)
                continue;
            const std::optional<QMargins> frame = x11::FrameProbe::FromExtents(
                    x->Property(id, x->Atom(AtomName::NetFrameExtents), XCB_ATOM_CARDINAL));
            if (frame) {
                record->asked = false;
                record->answered = *frame;
            } else {
                waiting = true;
            }
        }
        if (!waiting)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // A manager that has not answered by now is not waited for again:
            // the real frame takes the place of its answer.
            for (QWidget *window : windows) {
                if (FrameRecord *record = FrameRecord::Of(window, false))
                    record->asked = false;
            }
            break;
        }
        // Each look is a round trip, so the window manager gets its turn between.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<QMargins> WindowSystem::ExpectedFrame(QWidget *window)
{
    if (X11()) {
        const FrameRecord *record = FrameRecord::Of(window, false);
        return record ? record->answered : std::nullopt;
    }
    // Elsewhere what Qt knows of the frame is all there is.
    if (QWindow *handle = window->windowHandle())
        return QtFrame(window, handle);
    return std::nullopt;
}

std::optional<QMargins> WindowSystem::ActualFrame(QWidget *window)
{
    Connection *x = X11();
    if (!x) {
        QWindow *handle = window->windowHandle();
        if (!handle || !handle->isExposed())
            return std::nullopt;
        return QtFrame(window, handle);
    }
    if (!window->windowHandle())
        return std::nullopt;
    const x11::FrameReplies replies = x11::ReadFrame(*x, Native(window));
    std::optional<QMargins> frame = x11::FrameProbe::Frame(replies);
    if (frame && replies.extents.isEmpty() && replies.reparented && replies.top.depth == 32) {
        FrameRecord *record = FrameRecord::Of(window, true);
        if (record->drawn != replies.topWindow) {
            record->drawn = replies.topWindow;
            record->fullest = QMargins();
        }
        record->fullest = x11::FrameProbe::Fullest(record->fullest, *frame);
        frame = record->fullest;
    }
    return frame;
}

std::optional<QRect> WindowSystem::ActualOuter(QWidget *window)
{
    const std::optional<QMargins> frame = ActualFrame(window);
    if (!frame)
        return std::nullopt;
    Connection *x = X11();
    if (!x) {
        const qreal ratio = window->devicePixelRatioF();
        const QRect outer = window->frameGeometry();
        return QRect((QPointF(outer.topLeft()) * ratio).toPoint(),
                     (QSizeF(outer.size()) * ratio).toSize());
    }
    const xcb_window_t id = Native(window);
    const auto inner = x->Ask(xcb_get_geometry_reply, xcb_get_geometry(x->Raw(), id));
    if (!inner)
        return std::nullopt;
    const auto at = x->Ask(xcb_translate_coordinates_reply,
                           xcb_translate_coordinates(x->Raw(), id, inner->root, 0, 0));
    if (!at)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, inner->width, inner->height) + *frame;
}

void WindowSystem::MoveFrameTo(QWidget *window, QPoint outer)
{
    Connection *x = X11();
    if (!x) {
        window->move((QPointF(outer) / window->devicePixelRatioF()).toPoint());
        return;
    }
    // Managers differ in how they read a requested position under north-west
    // gravity (the frame's corner or the client's); under static gravity all
    // take it as the client's. The window is given static gravity, the one Qt
    // gives a window once it knows its frame, before it is moved.
    const xcb_window_t id = Native(window);
    const std::optional<QMargins> frame = ActualFrame(window);
    QList<uint32_t> hints = x->Property(id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    constexpr uint32_t hasGravity = 1u << 9;
    constexpr int gravity = 17, items = 18;
    if (hints.size() >= items
        && (!(hints[0] & hasGravity) || hints[gravity] != XCB_GRAVITY_STATIC)) {
        hints[0] |= hasGravity;
        hints[gravity] = XCB_GRAVITY_STATIC;
        xcb_change_property(x->Raw(), XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, uint32_t(hints.size()), hints.constData());
    }
    const QPoint at = outer + (frame ? QPoint(frame->left(), frame->top()) : QPoint());
    const uint32_t values[] = {uint32_t(at.x()), uint32_t(at.y())};
    xcb_configure_window(x->Raw(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    x->Flush();
}

void WindowSystem::Activate(QWidget *window)
{
    ActivationQueue::Request(window);
}

void WindowSystem::ClearOpacity(QWidget *window)
{
    Connection *x = X11();
    if (!x || !window->windowHandle())
        return;
    const uint32_t opaque = 0xffffffff;
    xcb_change_property(x->Raw(), XCB_PROP_MODE_REPLACE, Native(window),
                        x->Atom(AtomName::NetWmWindowOpacity), XCB_ATOM_CARDINAL, 32, 1, &opaque);
    x->Flush();
}

void WindowSystem::Flush()
{
    if (Connection *x = X11())
        x->Flush();
}

} // namespace platform_detail

#include "WindowSystem.moc"
