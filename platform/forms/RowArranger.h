#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>

class TForm;

namespace platform_detail {

class RowKeeper;

// Lines forms up in a row to the right of the first, tops level, each frame
// touching the one before it to the device pixel, kept on the screen: at once, by the frames
// known so far, and again once the real frames are known. The real frames
// are waited for without blocking: looked at whenever the window system tells
// of a change (X11: a window configured, mapped, reparented or its extents
// set) and, where it tells nothing (a frame being drawn), at growing
// intervals, up to a bound of three seconds. UI thread only.
class RowArranger : public QObject
{
public:
    // Places row[1…] to the right of row[0] by the Left, Top and Width known
    // now; then, once every form of the row is on the screen and framed, by
    // the real frames, and runs settled. Does not wait. From then on, while
    // the user has moved no form of the row, the row is lined up again each
    // time the window manager changes (one started late, replaced or started
    // again), the first form kept where it stood, and settled runs again.
    static void LineUp(const QList<TForm *> &row, std::function<void()> settled);

    // Runs handler once every one of forms is on the screen and framed (its
    // outer rectangle standing still from one look to the next), or once the
    // bound has passed; each form keeps the frame seen. Does not wait.
    static void WhenFramed(const QList<TForm *> &forms, std::function<void()> handler);

    // The show protocol of a form just shown (its ShowState). Runs the show
    // handler, which places windows by this form's frame: at once where the
    // frame is known in advance or nothing can be placed; else once the real
    // frame is known, since some managers (e.g. weston's) place a window only
    // where it is created, so the windows the handler shows must be created
    // where they belong. While the handler runs, the form reports the place
    // asked for.
    static void RunShowHandler(TForm *form, std::function<void()> handler);
    // Show's activation of form: at once, or once its show handler has run
    // where that waits for the frame.
    static void ActivateWhenShown(TForm *form);

private:
    RowArranger(const QList<TForm *> &forms, std::function<void()> handler, TForm *showing);
    // Runs handler as form's show handler.
    static void RunAsShowHandler(TForm *form, const std::function<void()> &handler);
    // Places row[1…] by the places and frames known or expected so far, each
    // outer corner at the right edge of the one before, tops level.
    static void LineUpByEstimate(const QList<TForm *> &row);
    // Looks at every form; runs the handler once all stand still.
    void Look();
    // The next look, no later than in ms milliseconds.
    void LookWithin(int ms);
    // Moves the row by the real frames, each to the right of the one before,
    // the whole row inside its screen's work area (RowFit): where the first
    // stands if it fits there, else moved left and up as far as it must, the
    // windows overlapping evenly where it is wider.
    // With corner, the first form's outer corner goes there (device pixels).
    // Returns the outer rectangles the forms are moved to; empty where a form
    // is not framed yet (the row is then placed by its estimate) or nothing
    // can be placed.
    static QList<QRect> PlaceByRealFrames(const QList<TForm *> &row, std::optional<QPoint> corner);

    friend class RowKeeper;

    QList<TForm *> m_forms;
    QList<std::optional<QRect>> m_seen;
    std::function<void()> m_handler;
    // The form whose show handler is waited for: it takes its real frame
    // before the handler runs and its seen place after.
    TForm *m_showing = nullptr;
    QTimer m_next;
    QElapsedTimer m_started;
    QElapsedTimer m_lastLook;
    // The interval to the next look where nothing is told; grows each time.
    int m_interval;
};

} // namespace platform_detail
