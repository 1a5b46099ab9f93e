#include "RowArranger.h"

#include "Form.h"
#include "FormEvents.h"
#include "RowFit.h"
#include "WindowSystem.h"

#include <QScreen>
#include <QWidget>

#include <utility>

namespace platform_detail {

namespace {

// The first interval between looks where the window system tells nothing
// (each next one half as long again), the longest one, and the bound of the
// whole wait, in milliseconds.
constexpr int FirstInterval = 10;
constexpr int LongestInterval = 50;
constexpr int Bound = 3000;

} // namespace

void RowArranger::LineUp(const QList<TForm *> &row, std::function<void()> settled)
{
    if (row.isEmpty())
        return;
    // The estimate: each form's outer corner at the right edge of the one
    // before, by the frames known or expected so far.
    for (qsizetype i = 1; i < row.size(); ++i) {
        row[i]->SetTop(row[0]->Top());
        row[i]->SetLeft(row[i - 1]->Left() + row[i - 1]->Width());
    }
    WhenFramed(row, [row, settled = std::move(settled)] {
        PlaceByRealFrames(row);
        if (settled)
            settled();
    });
}

void RowArranger::WhenFramed(const QList<TForm *> &forms, std::function<void()> handler)
{
    if (forms.isEmpty())
        return;
    new RowArranger(forms, std::move(handler));
}

RowArranger::RowArranger(const QList<TForm *> &forms, std::function<void()> handler)
    : QObject(forms.first()->Widget()), m_forms(forms), m_handler(std::move(handler)),
      m_interval(FirstInterval)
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
    for (qsizetype i = 0; i < m_forms.size(); ++i) {
        TForm *form = m_forms[i];
        const std::optional<QRect> outer
                = form->Visible() ? WindowSystem::ActualOuter(form->Widget()) : std::nullopt;
        if (outer && outer == m_seen[i])
            form->SeenFramed(*outer, WindowSystem::ActualFrame(form->Widget()));
        else
            all = false;
        m_seen[i] = outer;
    }
    if (!all && m_started.elapsed() < Bound) {
        LookWithin(m_interval);
        m_interval = qMin(m_interval * 3 / 2, LongestInterval);
        return;
    }
    m_next.stop();
    // Runs once, whatever its handler does to the forms.
    const std::function<void()> handler = std::exchange(m_handler, nullptr);
    deleteLater();
    RunHandler(handler);
}

void RowArranger::PlaceByRealFrames(const QList<TForm *> &row)
{
    if (!WindowSystem::CanPlaceWindows())
        return;
    QList<QRect> outers;
    for (TForm *form : row) {
        const std::optional<QRect> outer = WindowSystem::ActualOuter(form->Widget());
        if (!outer) {
            // A form not framed in time: the row by the frames known so far.
            for (qsizetype i = 1; i < row.size(); ++i) {
                row[i]->SetTop(row[0]->Top());
                row[i]->SetLeft(row[i - 1]->Left() + row[i - 1]->Width());
            }
            return;
        }
        outers.append(*outer);
    }
    // Inside the work area of the first form's screen, in device pixels.
    QWidget *first = row[0]->Widget();
    const qreal ratio = first->devicePixelRatioF();
    const QRect available = first->screen()->availableGeometry();
    const QRect area((QPointF(available.topLeft()) * ratio).toPoint(),
                     (QSizeF(available.size()) * ratio).toSize());
    QList<QSize> sizes;
    for (const QRect &outer : outers)
        sizes.append(outer.size());
    const QList<QPoint> corners = RowFit::Place(area, outers[0].topLeft(), sizes);
    // The first form too, where it stands: every form of the row is given
    // the same gravity, so that a window manager started again puts them
    // all back alike.
    for (qsizetype i = 0; i < row.size(); ++i)
        row[i]->MoveOuterTo(corners[i], sizes[i]);
}

} // namespace platform_detail
