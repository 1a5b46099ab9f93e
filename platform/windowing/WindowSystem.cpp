#include "WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "ActivationQueue.h"
#include "x11/Connection.h"
#include "x11/FrameReader.h"

#include <chrono>
#include <thread>
#include <utility>

namespace platform_detail {

namespace {

// The connection DisplayProblem opened, held until EndDisplayCheck.
xcb_connection_t *s_displayCheck = nullptr;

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

// The frame last told or seen for a window of the application: the estimate
// for the others. Owned by the application.
class LastFrame : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static LastFrame *Instance()
    {
        static QPointer<LastFrame> instance;
        if (!instance && qApp)
            instance = new LastFrame(qApp);
        return instance;
    }

    static void Record(const std::optional<QMargins> &frame)
    {
        if (frame && Instance())
            Instance()->frame = *frame;
    }

    std::optional<QMargins> frame;
};

// Tells of the X events that may change a frame or a place.
class FrameWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    FrameWatch(QObject *parent, std::function<void()> changed, xcb_atom_t extents)
        : QObject(parent), m_changed(std::move(changed)), m_extents(extents)
    {
        qApp->installNativeEventFilter(this);
    }

    ~FrameWatch() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY:
        case XCB_EXPOSE:
        case XCB_MAP_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            break;
        case XCB_PROPERTY_NOTIFY:
            if (static_cast<const xcb_property_notify_event_t *>(message)->atom != m_extents)
                return false;
            break;
        default:
            return false;
        }
        // After Qt has handled the event itself.
        QTimer::singleShot(0, this, [this] { m_changed(); });
        return false;
    }

private:
    std::function<void()> m_changed;
    xcb_atom_t m_extents;
};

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

} // namespace

void WindowSystem::ChoosePlatform()
{
    // Qt reads it once, when it connects to the X server.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

QString WindowSystem::DisplayProblem()
{
    // Qt picks Wayland only where a compositor is there; a platform the user
    // chose other than X is left for Qt to open.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() ? !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                           : platform != "xcb" && !platform.startsWith("xcb:"))
        return QString();
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("cannot open a display: DISPLAY is not set; set it to a running X "
                              "server, or run under Xvfb");
    int screen = 0;
    xcb_connection_t *c = xcb_connect(display.constData(), &screen);
    if (!xcb_connection_has_error(c)) {
        // Kept until Qt has its own connection: a server whose last client
        // leaves resets itself, and a connection made meanwhile fails.
        EndDisplayCheck();
        s_displayCheck = c;
        return QString();
    }
    xcb_disconnect(c);
    return QStringLiteral("cannot open display '%1': set DISPLAY to a running X server, or run "
                          "under Xvfb")
            .arg(QString::fromLocal8Bit(display));
}

void WindowSystem::EndDisplayCheck()
{
    if (s_displayCheck)
        xcb_disconnect(std::exchange(s_displayCheck, nullptr));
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
        LastFrame::Record(record->answered);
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
                LastFrame::Record(frame);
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
    std::optional<QMargins> frame;
    if (X11()) {
        if (const FrameRecord *record = FrameRecord::Of(window, false))
            frame = record->answered;
    } else if (QWindow *handle = window->windowHandle()) {
        // Elsewhere what Qt knows of the frame is all there is.
        frame = QtFrame(window, handle);
    }
    if (frame) {
        LastFrame::Record(frame);
        return frame;
    }
    LastFrame *last = LastFrame::Instance();
    return last ? last->frame : std::nullopt;
}

std::optional<QMargins> WindowSystem::ActualFrame(QWidget *window)
{
    Connection *x = X11();
    if (!x) {
        QWindow *handle = window->windowHandle();
        if (!handle || !handle->isExposed())
            return std::nullopt;
        LastFrame::Record(QtFrame(window, handle));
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
    LastFrame::Record(frame);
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

QObject *WindowSystem::WatchFrames(QObject *parent, std::function<void()> changed)
{
    if (Connection *x = X11())
        return new FrameWatch(parent, std::move(changed), x->Atom(AtomName::NetFrameExtents));
    return new QObject(parent);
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
    // A window's place is that of its own X border's outer corner (bspwm
    // draws its border so), inside the manager's frame.
    const auto own = x->Ask(xcb_get_geometry_reply, xcb_get_geometry(x->Raw(), id));
    const int border = own ? own->border_width : 0;
    const QPoint at = outer + (frame ? QPoint(frame->left(), frame->top()) : QPoint())
            - QPoint(border, border);
    const uint32_t values[] = {uint32_t(at.x()), uint32_t(at.y())};
    xcb_configure_window(x->Raw(), id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    x->Flush();
}

void WindowSystem::Activate(QWidget *window)
{
    ActivationQueue::Instance()->Request(window);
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
