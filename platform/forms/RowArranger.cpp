#include "RowArranger.h"

#include "Form.h"
#include "FormEvents.h"
#include "WindowSystem.h"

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
    // Where the form before was just put: the window system may not have
    // moved it yet.
    std::optional<QRect> neighbour = WindowSystem::ActualOuter(row[0]->Widget());
    for (qsizetype i = 1; i < row.size(); ++i) {
        TForm *form = row[i];
        const std::optional<QRect> mine = WindowSystem::ActualOuter(form->Widget());
        if (!neighbour || !mine) {
            form->SetTop(row[i - 1]->Top());
            form->SetLeft(row[i - 1]->Left() + row[i - 1]->Width());
            neighbour = mine;
            continue;
        }
        const QPoint corner(neighbour->right() + 1, neighbour->top());
        form->MoveOuterTo(corner, mine->size());
        neighbour = QRect(corner, mine->size());
    }
}

} // namespace platform_detail
