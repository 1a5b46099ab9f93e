#include "RowArranger.h"

#include "Form.h"
#include "FormEvents.h"
#include "RowFit.h"
#include "RowMemory.h"
#include "WindowSystem.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace platform_detail {

namespace {

// What the row arranger and its keeper see and decide, for finding out why a
// row stands as it does: QT_LOGGING_RULES="threads.row.debug=true".
Q_LOGGING_CATEGORY(lcRow, "threads.row", QtWarningMsg)

QDebug operator<<(QDebug debug, const RowMemory::Row &row)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "manager " << Qt::hex << row.manager.value_or(0) << Qt::dec;
    for (const RowMemory::Window &window : row.windows) {
        debug << " [";
        if (window.outer)
            debug << window.outer->x() << ',' << window.outer->y() << ' ' << window.outer->width()
                  << 'x' << window.outer->height();
        else
            debug << "no outer";
        if (window.frame)
            debug << " frame " << window.frame->left() << ',' << window.frame->top() << ','
                  << window.frame->right() << ',' << window.frame->bottom();
        debug << " in " << Qt::hex << window.holder.value_or(0) << Qt::dec << ']';
    }
    return debug;
}

// The first interval between looks where the window system tells nothing
// (each next one half as long again), the longest one, and the bound of the
// whole wait, in milliseconds.
constexpr int FirstInterval = 10;
constexpr int LongestInterval = 50;
constexpr int Bound = 3000;

} // namespace

// Keeps a lined-up row in line when the window manager changes: one started
// after the program, replaced, or started again puts its own frames around
// the windows, and places them by its own reading of their places. Once the
// new frames stand still, the row is lined up again by them, the first form
// where it stood before the change, and the row's settled handler runs again,
// as at start-up. A user's move is never undone: once the user has moved a
// form of the row, the row is no longer kept. A child of the first form.
class RowKeeper : public QObject
{
public:
    // The row has just been lined up by the frames of linedUpBy, to placed
    // (RowArranger::PlaceByRealFrames).
    RowKeeper(const QList<TForm *> &row, std::function<void()> settled,
              const RowMemory::Row &linedUpBy, const QList<QRect> &placed)
        : QObject(row.first()->Widget()), m_settled(std::move(settled))
    {
        m_memory.LinedUp(linedUpBy, placed);
        for (TForm *form : row)
            m_row.append(form->Widget());
        m_managerQuiet.setSingleShot(true);
        m_managerQuiet.setInterval(QuietMs);
        connect(&m_managerQuiet, &QTimer::timeout, this, &RowKeeper::ManagerChanged);
        m_framesQuiet.setSingleShot(true);
        m_framesQuiet.setInterval(QuietMs);
        connect(&m_framesQuiet, &QTimer::timeout, this, &RowKeeper::LookForUserMove);
        WindowSystem::WatchManager(this, [this] {
            m_framesQuiet.stop();
            m_managerQuiet.start();
        });
        WindowSystem::WatchFrames(this, [this] {
            if (!m_managerQuiet.isActive() && !m_arranging)
                m_framesQuiet.start();
        });
        Remember();
    }

    // The row as the window system shows it now (round trips).
    static RowMemory::Row Now(const QList<TForm *> &row)
    {
        RowMemory::Row now;
        now.manager = WindowSystem::ManagerIdentity(row.first()->Widget());
        for (TForm *form : row) {
            QWidget *window = form->Widget();
            now.windows.append({form->Visible() ? WindowSystem::ActualOuter(window) : std::nullopt,
                                WindowSystem::ActualFrame(window),
                                WindowSystem::FrameIdentity(window)});
        }
        return now;
    }

private:
    // How long the window system must tell nothing more before a change is
    // looked at: a manager started again tells of each window a few times.
    static constexpr int QuietMs = 200;

    // The forms still there, or empty where one has gone.
    QList<TForm *> Row() const
    {
        QList<TForm *> row;
        for (const QPointer<QWidget> &form : m_row) {
            if (!form)
                return {};
            row.append(TForm::Of(form));
        }
        return row;
    }

    // Where the row stands now, once it stands still: what a later change is
    // judged against. Where the manager has framed it anew meanwhile (its
    // change may have been told before the line-up, or before the keeper
    // was there), it is lined up again.
    void Remember()
    {
        const QList<TForm *> row = Row();
        if (row.isEmpty())
            return;
        WhenStill(row, [this, row](const RowMemory::Row &now) {
            if (m_memory.Settled(now)) {
                qCDebug(lcRow) << "keeper remembers" << now;
                return;
            }
            qCDebug(lcRow) << "keeper: framed anew since the line-up;" << now;
            LineUpAgain(row, now);
        });
    }

    // Runs next with the row as it stands once its frames stand still, unless
    // the keeper or the row's windows are gone by then. One wait at a time
    // (m_arranging).
    void WhenStill(const QList<TForm *> &row, std::function<void(const RowMemory::Row &)> next)
    {
        m_arranging = true;
        RowArranger::WhenFramed(
                row, [this, self = QPointer<RowKeeper>(this), row, next = std::move(next)] {
                    if (!self)
                        return;
                    m_arranging = false;
                    if (Row().isEmpty())
                        return;
                    next(Now(row));
                });
    }

    // The row stands still after a change of manager: lined up again by the
    // new frames where the first form stood; nothing is moved where the
    // frames are those it was lined up by, and the row is no longer kept
    // where the user has moved one of its forms.
    void LineUpAgain(const QList<TForm *> &row, const RowMemory::Row &now)
    {
        const std::optional<QPoint> corner = m_memory.LineUpAgainAt(now);
        if (!corner) {
            StopWhereUserMoved();
            return;
        }
        m_memory.LinedUp(now, RowArranger::PlaceByRealFrames(row, *corner));
        RunHandler(m_settled);
        Remember();
    }

    static bool AllShown(const QList<TForm *> &row)
    {
        return std::all_of(row.cbegin(), row.cend(), [](TForm *form) { return form->Visible(); });
    }

    // The manager may have changed: once the frames stand still, the row is
    // lined up again where anything differs from what was remembered.
    void ManagerChanged()
    {
        // One wait at a time: the change is looked at once it is over.
        if (m_arranging) {
            m_managerQuiet.start();
            return;
        }
        const QList<TForm *> row = Row();
        if (row.isEmpty() || !m_memory.Kept() || !AllShown(row)) {
            qCDebug(lcRow) << "keeper: manager may have changed; row not kept" << row.isEmpty()
                           << m_memory.Kept();
            return;
        }
        WhenStill(row, [this, row](const RowMemory::Row &now) {
            qCDebug(lcRow) << "keeper: manager may have changed;" << now
                           << (m_memory.SameFrames(now) ? "same frames" : "framed anew");
            LineUpAgain(row, now);
        });
    }

    // Frames moved with no change of manager: where a form of the row stands
    // elsewhere than it was put, in the same frame, the user has moved it.
    void LookForUserMove()
    {
        const QList<TForm *> row = Row();
        if (row.isEmpty() || m_arranging)
            return;
        const RowMemory::Row now = Now(row);
        m_memory.FramesMoved(now);
        qCDebug(lcRow) << "keeper: frames moved;" << now
                       << (m_memory.UserMoved() ? "moved by the user" : "");
        StopWhereUserMoved();
    }

    // A user's move is never undone: the row is no longer kept.
    void StopWhereUserMoved()
    {
        if (m_memory.UserMoved()) {
            qCDebug(lcRow) << "keeper ends: the user moved the row";
            deleteLater();
        }
    }

    QList<QPointer<QWidget>> m_row;
    std::function<void()> m_settled;
    // As the row stood once it stood still.
    RowMemory m_memory;
    // A wait for the row to stand still is under way.
    bool m_arranging = false;
    QTimer m_managerQuiet;
    QTimer m_framesQuiet;
};

void RowArranger::LineUp(const QList<TForm *> &row, std::function<void()> settled)
{
    if (row.isEmpty())
        return;
    LineUpByEstimate(row);
    WhenFramed(row, [row, settled = std::move(settled)] {
        const RowMemory::Row framed = RowKeeper::Now(row);
        qCDebug(lcRow) << "row framed" << framed;
        const QList<QRect> placed = PlaceByRealFrames(row, std::nullopt);
        if (settled)
            settled();
        new RowKeeper(row, settled, framed, placed);
    });
}

void RowArranger::LineUpByEstimate(const QList<TForm *> &row)
{
    for (qsizetype i = 1; i < row.size(); ++i) {
        row[i]->SetTop(row[0]->Top());
        row[i]->SetLeft(row[i - 1]->Left() + row[i - 1]->Width());
    }
}

void RowArranger::WhenFramed(const QList<TForm *> &forms, std::function<void()> handler)
{
    if (forms.isEmpty())
        return;
    new RowArranger(forms, std::move(handler), nullptr);
}

void RowArranger::RunShowHandler(TForm *form, std::function<void()> handler)
{
    if (WindowSystem::ExpectedFrame(form->Widget()) || !WindowSystem::CanPlaceWindows()) {
        RunAsShowHandler(form, handler);
        return;
    }
    form->m_show.m_stage = ShowState::Stage::AwaitingFrame;
    new RowArranger({form}, std::move(handler), form);
}

void RowArranger::RunAsShowHandler(TForm *form, const std::function<void()> &handler)
{
    form->m_show.m_stage = ShowState::Stage::RunningHandler;
    const auto shown = qScopeGuard([form] { form->m_show.m_stage = ShowState::Stage::Shown; });
    RunHandler(handler);
}

void RowArranger::ActivateWhenShown(TForm *form)
{
    if (form->m_show.AwaitingFrame())
        form->m_show.m_activateWhenShown = true;
    else
        WindowSystem::Activate(form->Widget());
}

RowArranger::RowArranger(const QList<TForm *> &forms, std::function<void()> handler, TForm *showing)
    : QObject(forms.first()->Widget()), m_forms(forms), m_handler(std::move(handler)),
      m_showing(showing), m_interval(FirstInterval)
{
    m_seen.resize(forms.size());
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &RowArranger::Look);
    // A change told starts the looks over: a frame is drawn soon after.
    WindowSystem::WatchFrames(this, [this] {
        m_interval = FirstInterval;
        LookWithin(FirstInterval);
    });
    m_started.start();
    m_lastLook.start();
    LookWithin(FirstInterval);
}

void RowArranger::LookWithin(int ms)
{
    // A look comes no sooner than FirstInterval after the one before, so
    // that a rectangle standing still has stood for a moment.
    const int wait = qMax(ms, FirstInterval - int(m_lastLook.elapsed()));
    if (!m_next.isActive() || m_next.remainingTime() > wait)
        m_next.start(qMax(0, wait));
}

void RowArranger::Look()
{
    m_lastLook.restart();
    bool all = true;
    // The showing form's place as seen, taken once its handler has run.
    std::optional<WindowPlace> seenShowing;
    for (qsizetype i = 0; i < m_forms.size(); ++i) {
        TForm *form = m_forms[i];
        const std::optional<QRect> outer
                = form->Visible() ? WindowSystem::ActualOuter(form->Widget()) : std::nullopt;
        if (outer && outer == m_seen[i]) {
            const std::optional<QMargins> frame = WindowSystem::ActualFrame(form->Widget());
            const QRect geometry = form->Widget()->geometry();
            if (form == m_showing) {
                form->m_place = form->m_place.WithFrame(frame);
                seenShowing
                        = WindowPlace::OnScreen(*outer, frame, WindowPlace::Source::Seen, geometry);
            } else {
                form->SeenFramed(*outer, frame, geometry);
            }
        } else {
            all = false;
        }
        m_seen[i] = outer;
    }
    if (!all && m_started.elapsed() < Bound) {
        LookWithin(m_interval);
        m_interval = qMin(m_interval * 3 / 2, LongestInterval);
        return;
    }
    if (!all)
        qCDebug(lcRow) << "not all framed within" << Bound << "ms";
    m_next.stop();
    // Runs once, whatever its handler does to the forms.
    const std::function<void()> handler = std::exchange(m_handler, nullptr);
    deleteLater();
    if (!m_showing) {
        RunHandler(handler);
        return;
    }
    TForm *form = m_showing;
    RunAsShowHandler(form, handler);
    if (seenShowing)
        form->m_place = *seenShowing;
    if (std::exchange(form->m_show.m_activateWhenShown, false))
        WindowSystem::Activate(form->Widget());
}

QList<QRect> RowArranger::PlaceByRealFrames(const QList<TForm *> &row, std::optional<QPoint> corner)
{
    if (!WindowSystem::CanPlaceWindows())
        return {};
    QList<QRect> outers;
    for (TForm *form : row) {
        const std::optional<QRect> outer = WindowSystem::ActualOuter(form->Widget());
        if (!outer) {
            // A form not framed in time: the row by the frames known so far.
            qCDebug(lcRow) << "not framed in time: placed by the estimate";
            LineUpByEstimate(row);
            return {};
        }
        outers.append(*outer);
    }
    // Inside the work area of the first form's screen, in device pixels.
    QWidget *first = row[0]->Widget();
    const QRect area
            = RowFit::DeviceArea(first->screen()->availableGeometry(), first->devicePixelRatioF(),
                                 WindowSystem::ScreenArea(first));
    QList<QSize> sizes;
    for (const QRect &outer : outers)
        sizes.append(outer.size());
    const QList<QPoint> corners = RowFit::Place(area, corner.value_or(outers[0].topLeft()), sizes);
    // The first form too, where it stands: every form of the row is given
    // the same gravity, so that a window manager started again puts them
    // all back alike.
    qCDebug(lcRow) << "placed by the real frames at" << corners;
    QList<QRect> placed;
    for (qsizetype i = 0; i < row.size(); ++i) {
        row[i]->MoveOuterTo(corners[i], sizes[i]);
        placed.append(QRect(corners[i], sizes[i]));
    }
    return placed;
}

} // namespace platform_detail
