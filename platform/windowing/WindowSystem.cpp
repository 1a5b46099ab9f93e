#include "WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform_detail {

namespace {

xcb_connection_t *X11Connection()
{
    if (auto *x11
        = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
    return nullptr;
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

xcb_atom_t Atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, false, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The 32-bit items of a property, empty when it is missing.
QList<uint32_t> Property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type)
{
    QList<uint32_t> items;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, false, window, property, type, 0, 1024), nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            items.append(data[i]);
    }
    free(reply);
    return items;
}

xcb_window_t Root(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry
            = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_NONE);
    free(geometry);
    return root;
}

// _NET_FRAME_EXTENTS as left, top, right, bottom; empty when not set.
std::optional<QMargins> FrameExtents(xcb_connection_t *c, xcb_window_t window)
{
    const QList<uint32_t> frame
            = Property(c, window, Atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (frame.size() != 4) // left, right, top, bottom
        return std::nullopt;
    return QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));
}

// The alpha of each pixel of a line of a 32-bit window, in window
// coordinates; empty where the window system gives no image.
QList<uint8_t> AlphaLine(xcb_connection_t *c, xcb_window_t window, QRect line)
{
    QList<uint8_t> alpha;
    xcb_get_image_reply_t *image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(line.x()),
                          int16_t(line.y()), uint16_t(line.width()), uint16_t(line.height()), ~0u),
            nullptr);
    const int pixels = line.width() * line.height();
    if (image && image->depth == 32 && xcb_get_image_data_length(image) >= pixels * 4) {
        const uint8_t *data = xcb_get_image_data(image);
        const int at = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST ? 3 : 0;
        for (int i = 0; i < pixels; ++i)
            alpha.append(data[i * 4 + at]);
    }
    free(image);
    return alpha;
}

// The frame drawn by a manager's window of 32-bit depth: the opaque part next
// to the client, read along the lines through the client's middle. Such a
// window may draw a translucent shadow around the frame (weston's does), which
// is no part of it. Empty while the frame is not wholly drawn.
std::optional<QMargins> OpaqueFrame(xcb_connection_t *c, xcb_window_t frame, QSize size,
                                    QRect client)
{
    const QPoint middle = client.center();
    const QList<uint8_t> row = AlphaLine(c, frame, QRect(0, middle.y(), size.width(), 1));
    const QList<uint8_t> column = AlphaLine(c, frame, QRect(middle.x(), 0, 1, size.height()));
    if (row.size() != size.width() || column.size() != size.height())
        return std::nullopt;
    const auto opaque = [](const QList<uint8_t> &line, int from, int step) {
        int count = 0;
        for (int i = from; i >= 0 && i < line.size() && line[i] == 0xff; i += step)
            ++count;
        return count;
    };
    const QMargins margins(opaque(row, client.left() - 1, -1), opaque(column, client.top() - 1, -1),
                           opaque(row, client.right() + 1, 1),
                           opaque(column, client.bottom() + 1, 1));
    // A border on one side and none on the other: the frame is being drawn,
    // or was drawn before the window was placed (weston's, at first).
    if (margins.isNull() || (margins.left() == 0) != (margins.right() == 0)
        || (margins.top() == 0) != (margins.bottom() == 0))
        return std::nullopt;
    return margins;
}

// The frame Qt's platform knows for the window, in device pixels.
QMargins QtFrame(QWidget *window, QWindow *handle)
{
    return (QMarginsF(handle->frameMargins()) * window->devicePixelRatioF()).toMargins();
}

// Windows whose frame was asked for and not yet answered, and the answers.
QSet<xcb_window_t> s_asked;
QHash<xcb_window_t, QMargins> s_answered;

// The fullest frame seen drawn in each 32-bit manager window.
QHash<xcb_window_t, QMargins> s_drawnFrames;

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

// The activations asked for through Activate, made one at a time: the window
// system is asked to activate a window only once the one asked for before it
// has taken the input focus, or a short bound has passed without that. On X,
// the window manager's offer of the focus and the focus itself each activate a
// window in Qt; given several requests at once, every window is activated twice
// over before the last one settles. One at a time, each is activated once, in
// the order asked. UI thread only.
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
        if (!m_awaited)
            Next();
    }

    void Next()
    {
        m_bound.stop();
        m_awaited = nullptr;
        while (!m_pending.isEmpty()) {
            const QPointer<QWidget> window = m_pending.takeFirst();
            if (!window || !window->isVisible())
                continue;
            // Raised only now: some managers (xfwm4) give the focus to a
            // window that is raised, out of the order asked.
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

    // The window manager has not activated the awaited window in time, and
    // Qt, which takes its own request for the grant, counts it active while
    // the keys go elsewhere. Where the input focus is in one of this
    // program's windows, it is moved to the awaited one, as a client that has
    // the focus may do: a manager that allows it lets it stand; one that
    // refuses (weston's gives every such focus back) sends the focus where it
    // wants it, and Qt follows that. Either way Qt's active window is the one
    // that gets the keys.
    void Refused()
    {
        xcb_connection_t *c = X11Connection();
        QWindow *handle = m_awaited ? m_awaited->windowHandle() : nullptr;
        if (!c || !handle)
            return;
        xcb_get_input_focus_reply_t *focus
                = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t focused = focus ? focus->focus : xcb_window_t(XCB_NONE);
        free(focus);
        if (focused == xcb_window_t(handle->winId()))
            return;
        bool ours = false;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            ours = ours || (window->handle() && xcb_window_t(window->winId()) == focused);
        if (!ours)
            return;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(handle->winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(c);
    }

    QList<QPointer<QWidget>> m_pending;
    QPointer<QWidget> m_awaited;
    QTimer m_bound;
};

} // namespace

void WindowSystem::ChoosePlatform()
{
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
    const bool opened = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    if (opened)
        return QString();
    return QStringLiteral("cannot open display '%1': set DISPLAY to a running X server, or run "
                          "under Xvfb")
            .arg(QString::fromLocal8Bit(display));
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
    xcb_connection_t *c = X11Connection();
    if (!c)
        return;
    const xcb_window_t root = Root(c, id);
    if (!root)
        return;
    // Without a window manager nothing frames the window: the answer is known.
    if (Property(c, root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).isEmpty()) {
        s_answered.insert(id, QMargins());
        return;
    }
    // One that cannot estimate a frame is not asked.
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM).contains(request))
        return;

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(c, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    s_asked.insert(id);
}

void WindowSystem::AwaitExpectedFrames(const QList<QWidget *> &windows, int timeoutMs)
{
    xcb_connection_t *c = X11Connection();
    if (!c)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool waiting = false;
        for (QWidget *window : windows) {
            const xcb_window_t id = Existing(window);
            if (!id || !s_asked.contains(id))
                continue;
            if (const std::optional<QMargins> frame = FrameExtents(c, id)) {
                s_asked.remove(id);
                s_answered.insert(id, *frame);
            } else {
                waiting = true;
            }
        }
        if (!waiting)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // A manager that has not answered by now is not waited for again:
            // the real frame takes the place of its answer.
            for (QWidget *window : windows)
                s_asked.remove(Existing(window));
            break;
        }
        // Each look is a round trip, so the window manager gets its turn between.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<QMargins> WindowSystem::ExpectedFrame(QWidget *window)
{
    if (X11Connection()) {
        const auto answer = s_answered.constFind(Existing(window));
        if (answer == s_answered.constEnd())
            return std::nullopt;
        return *answer;
    }
    // Elsewhere what Qt knows of the frame is all there is.
    if (QWindow *handle = window->windowHandle())
        return QtFrame(window, handle);
    return std::nullopt;
}

std::optional<QMargins> WindowSystem::ActualFrame(QWidget *window)
{
    xcb_connection_t *c = X11Connection();
    if (!c) {
        QWindow *handle = window->windowHandle();
        if (!handle || !handle->isExposed())
            return std::nullopt;
        return QtFrame(window, handle);
    }
    if (!window->windowHandle())
        return std::nullopt;
    const xcb_window_t id = Native(window);
    xcb_get_window_attributes_reply_t *attributes
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable)
        return std::nullopt;
    if (const std::optional<QMargins> extents = FrameExtents(c, id))
        return extents;

    // A manager that sets no _NET_FRAME_EXTENTS: the frame is the window it
    // put the client into, the child of the root that holds it.
    xcb_window_t top = id;
    xcb_window_t root = XCB_NONE;
    for (;;) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return std::nullopt;
        root = tree->root;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        top = parent;
    }
    if (top == id)
        return QMargins();
    xcb_get_geometry_reply_t *outer = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
    xcb_get_geometry_reply_t *inner = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
    std::optional<QMargins> frame;
    if (outer && inner && at) {
        const int border = outer->border_width;
        const int left = at->dst_x - (outer->x);
        const int topEdge = at->dst_y - (outer->y);
        if (outer->depth == 32) {
            const QRect client(left - border, topEdge - border, inner->width, inner->height);
            frame = OpaqueFrame(c, top, QSize(outer->width, outer->height), client);
            // A manager clears its frame before it draws it again (weston's on
            // every change of the active window), so a frame seen part drawn
            // only ever lacks opaque pixels: the fullest one seen is the frame.
            if (frame) {
                QMargins &fullest = s_drawnFrames[top];
                fullest = QMargins(qMax(fullest.left(), frame->left()),
                                   qMax(fullest.top(), frame->top()),
                                   qMax(fullest.right(), frame->right()),
                                   qMax(fullest.bottom(), frame->bottom()));
                frame = fullest;
            }
        } else {
            frame = QMargins(left, topEdge, outer->width + 2 * border - left - inner->width,
                             outer->height + 2 * border - topEdge - inner->height);
        }
    }
    free(outer);
    free(inner);
    free(at);
    return frame;
}

std::optional<QRect> WindowSystem::ActualOuter(QWidget *window)
{
    const std::optional<QMargins> frame = ActualFrame(window);
    if (!frame)
        return std::nullopt;
    xcb_connection_t *c = X11Connection();
    if (!c) {
        const qreal ratio = window->devicePixelRatioF();
        const QRect outer = window->frameGeometry();
        return QRect((QPointF(outer.topLeft()) * ratio).toPoint(),
                     (QSizeF(outer.size()) * ratio).toSize());
    }
    const xcb_window_t id = Native(window);
    xcb_get_geometry_reply_t *inner = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    std::optional<QRect> rect;
    if (inner) {
        xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, id, inner->root, 0, 0), nullptr);
        if (at)
            rect = QRect(at->dst_x, at->dst_y, inner->width, inner->height) + *frame;
        free(at);
    }
    free(inner);
    return rect;
}

void WindowSystem::MoveFrameTo(QWidget *window, QPoint outer)
{
    xcb_connection_t *c = X11Connection();
    if (!c) {
        window->move((QPointF(outer) / window->devicePixelRatioF()).toPoint());
        return;
    }
    // Managers differ in how they read a requested position under north-west
    // gravity (the frame's corner or the client's); under static gravity all
    // take it as the client's. The window is given static gravity, the one Qt
    // gives a window once it knows its frame, before it is moved.
    const xcb_window_t id = Native(window);
    const std::optional<QMargins> frame = ActualFrame(window);
    QList<uint32_t> hints = Property(c, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    constexpr uint32_t hasGravity = 1u << 9;
    constexpr int gravity = 17, items = 18;
    if (hints.size() >= items
        && (!(hints[0] & hasGravity) || hints[gravity] != XCB_GRAVITY_STATIC)) {
        hints[0] |= hasGravity;
        hints[gravity] = XCB_GRAVITY_STATIC;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, uint32_t(hints.size()), hints.constData());
    }
    const QPoint at = outer + (frame ? QPoint(frame->left(), frame->top()) : QPoint());
    const uint32_t values[] = {uint32_t(at.x()), uint32_t(at.y())};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(c);
}

void WindowSystem::Activate(QWidget *window)
{
    ActivationQueue::Request(window);
}

void WindowSystem::ClearOpacity(QWidget *window)
{
    xcb_connection_t *c = X11Connection();
    if (!c || !window->windowHandle())
        return;
    xcb_delete_property(c, Native(window), Atom(c, "_NET_WM_WINDOW_OPACITY"));
    xcb_flush(c);
}

void WindowSystem::Flush()
{
    if (xcb_connection_t *c = X11Connection())
        xcb_flush(c);
}

} // namespace platform_detail
