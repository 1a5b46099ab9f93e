#include "WindowSystem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include "ActivationQueue.h"
#include "x11/Connection.h"
#include "x11/DisplayCheck.h"
#include "x11/EventWatch.h"
#include "x11/FrameReader.h"
#include "x11/PropertyWait.h"
#include "x11/PropertyWriter.h"
#include "x11/WindowPlacer.h"

#include <chrono>
#include <utility>

namespace platform_detail {

namespace {

using x11::Connection;
using x11::WindowPlacer;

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
    quint32 drawn = 0;
    QMargins fullest;
};

// The native window, created where it does not exist yet.
quint32 Native(QWidget *window)
{
    return quint32(window->winId());
}

// The native window; 0 where it does not exist yet.
quint32 Existing(QWidget *window)
{
    return quint32(window->internalWinId());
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
    // Kept until Qt has its own connection: a server whose last client
    // leaves resets itself, and a connection made meanwhile fails.
    if (x11::DisplayCheck::Open(display))
        return QString();
    return QStringLiteral("cannot open display '%1': set DISPLAY to a running X server, or run "
                          "under Xvfb")
            .arg(QString::fromLocal8Bit(display));
}

void WindowSystem::EndDisplayCheck()
{
    x11::DisplayCheck::End();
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
    const quint32 id = Native(window);
    Connection *x = X11();
    if (!x)
        return;
    FrameRecord *record = FrameRecord::Of(window, true);
    switch (WindowPlacer(*x).RequestFrame(id)) {
    case WindowPlacer::FrameAsk::NoManager:
        // Without a window manager nothing frames the window: the answer is known.
        record->answered = QMargins();
        LastFrame::Record(record->answered);
        break;
    case WindowPlacer::FrameAsk::NotOffered:
        break;
    case WindowPlacer::FrameAsk::Asked:
        record->asked = true;
        break;
    }
}

void WindowSystem::AwaitExpectedFrames(const QList<QWidget *> &windows, int timeoutMs)
{
    Connection *x = X11();
    if (!x)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QList<xcb_window_t> asked;
    for (QWidget *window : windows) {
        const FrameRecord *record = FrameRecord::Of(window, false);
        if (const quint32 id = Existing(window); id && record && record->asked)
            asked.append(id);
    }
    if (asked.isEmpty())
        return;
    // The manager answers by setting the window's _NET_FRAME_EXTENTS. The
    // watch on it begins only where the first look finds an answer missing;
    // an answer set before the watch began is found by the look after it,
    // one set later wakes the wait.
    std::optional<x11::PropertyWait> answers;
    for (;;) {
        bool waiting = false;
        for (QWidget *window : windows) {
            FrameRecord *record = FrameRecord::Of(window, false);
            const quint32 id = Existing(window);
            if (!id || !record || !record->asked)
                continue;
            const std::optional<QMargins> frame = WindowPlacer(*x).ToldFrame(id);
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
        if (!answers) {
            answers.emplace(asked);
            continue;
        }
        if (!answers->Wait(x->Atom(x11::AtomName::NetFrameExtents), deadline)) {
            // A manager that has not answered by now is not waited for again:
            // the real frame takes the place of its answer.
            for (QWidget *window : windows) {
                if (FrameRecord *record = FrameRecord::Of(window, false))
                    record->asked = false;
            }
            break;
        }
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
    // Where the frame is drawn in a translucent window and no extents are
    // told, it may be seen while being drawn again: the fullest seen counts.
    if (frame && replies.extents.isEmpty()
        && x11::FrameProbe::FramingOf(replies) == x11::FrameProbe::Framing::TranslucentWindow) {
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
    const std::optional<QRect> inner = WindowPlacer(*x).ClientInRoot(Native(window));
    if (!inner)
        return std::nullopt;
    return *inner + *frame;
}

QObject *WindowSystem::WatchFrames(QObject *parent, std::function<void()> changed)
{
    auto *watch = new QObject(parent);
    if (x11::EventWatch *events = x11::EventWatch::OfApplication())
        QObject::connect(events, &x11::EventWatch::FrameMayChange, watch, std::move(changed));
    return watch;
}

QObject *WindowSystem::WatchManager(QObject *parent, std::function<void()> changed)
{
    auto *watch = new QObject(parent);
    if (x11::EventWatch *events = x11::EventWatch::OfApplication())
        QObject::connect(events, &x11::EventWatch::ManagerMayChange, watch, std::move(changed));
    return watch;
}

std::optional<quint32> WindowSystem::ManagerIdentity(QWidget *window)
{
    Connection *x = X11();
    if (!x)
        return std::nullopt;
    const quint32 root = x->Root(Native(window));
    return root ? std::optional<quint32>(x->ManagerCheck(root)) : std::nullopt;
}

std::optional<quint32> WindowSystem::FrameIdentity(QWidget *window)
{
    Connection *x = X11();
    const quint32 id = Existing(window);
    if (!x || !id)
        return std::nullopt;
    const quint32 top = WindowPlacer(*x).TopWindow(id);
    return top ? std::optional<quint32>(top) : std::nullopt;
}

std::optional<QRect> WindowSystem::ScreenArea(QWidget *window)
{
    Connection *x = X11();
    const quint32 id = Existing(window);
    if (!x || !id)
        return std::nullopt;
    const quint32 root = x->Root(id);
    return root ? WindowPlacer(*x).ClientInRoot(root) : std::nullopt;
}

void WindowSystem::MoveFrameTo(QWidget *window, QPoint outer)
{
    Connection *x = X11();
    if (!x) {
        window->move((QPointF(outer) / window->devicePixelRatioF()).toPoint());
        return;
    }
    const std::optional<QMargins> frame = ActualFrame(window);
    WindowPlacer(*x).MoveClientTo(Native(window),
                                  outer + (frame ? QPoint(frame->left(), frame->top()) : QPoint()));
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
    x11::PropertyWriter(*x).SetOpaque(Native(window));
    x->Flush();
}

bool WindowSystem::IsKeyRepeat(quint32 nativeScanCode, quint64 timestamp)
{
    const x11::EventWatch *events = x11::EventWatch::OfApplication();
    return events && events->IsRepeat(nativeScanCode, quint32(timestamp));
}

void WindowSystem::Flush()
{
    if (Connection *x = X11())
        x->Flush();
}

} // namespace platform_detail

#include "WindowSystem.moc"
