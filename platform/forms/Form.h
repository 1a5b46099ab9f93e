#pragma once

#include "Object.h"

#include <QFont>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class TBitBtn;

enum class TCloseAction { caNone, caHide };

// The keys a form hands to OnKeyDown; a handler that acts on one sets it to None.
enum class TKey { None, Plus, Minus, PageUp, PageDown };

// A top-level window with a fixed single border, system menu and minimize only,
// laid out in pixels as designed. Left, Top and Width are the outer geometry,
// frame included, and hold before the window is first shown: the frame the
// window manager will put around it is asked for beforehand where the manager
// tells it, and is the real one once the window is framed. Enter presses the
// default button unless another button has the focus; Esc presses the cancel
// button, or in a window without one the main window's. On platforms where no
// program places its windows (Wayland) positions are kept but not applied.
// UI thread only.
//
// A form is a Qt window underneath, but it offers only the operations above
// and below: Qt's own widget calls, with their other meanings (width() is the
// client width, show() neither raises nor activates), stay inside the layer.
class TForm : private QWidget
{
    Q_OBJECT

public:
    // name is the object name; the window is designed at left, top (outer
    // corner) with a client area of clientWidth × clientHeight, in the controls'
    // order of left, top, width, height.
    TForm(const QString &name, const QString &caption, int left, int top, int clientWidth,
          int clientHeight);

    // "MS Sans Serif" at 11 pixels (8 points), the font every window is designed in.
    static QFont DesignedFont();

    // Makes the window visible, brings it to the front and activates it.
    void Show();
    // Closes the window as its title-bar button does: the close event runs.
    void Close() { close(); }
    bool Visible() const { return isVisible(); }

    // The window as Qt sees it: where the layer's controls are placed, and what
    // tests and a user's tools (screen readers, input) inspect and drive.
    QWidget *Widget() { return this; }
    const QWidget *Widget() const { return this; }
    // The form that object is, if it is one.
    static TForm *Of(QObject *object);
    // This form as the Sender of an event it raises or passes on.
    TObject *Self() { return this; }

    // Makes Tab go from first to second.
    void SetTabOrder(QWidget *first, QWidget *second) { setTabOrder(first, second); }

    // Whether this is the active window, the one that takes the keys.
    bool Active() const { return isActiveWindow(); }

    int Left() const;
    int Top() const;
    int Width() const;
    void SetLeft(int left);
    void SetTop(int top);

    // Once every one of forms is on the screen and framed (or after a bound of
    // a few seconds), runs handler once on the UI thread. Does not wait.
    static void WhenFramed(const QList<TForm *> &forms, const std::function<void()> &handler);
    // Moves the shown window so that its frame touches the right edge of
    // left's frame, the tops level, exactly to the device pixel. Works from
    // the real frames; where they are not known yet, from Left, Top and Width.
    // Several calls in one handler chain up: left counts where it was just put.
    void PlaceRightOf(TForm *left);
    // Lines the shown forms up by their real frames: each touching the right
    // edge of the one before, tops level, the first where it stands; the
    // whole row kept inside its screen's work area (panels excluded), where
    // it moves left and up as far as it must and, wider than the work area,
    // its windows overlap evenly. In device pixels. All of the row take one
    // gravity, so that a window manager started again keeps it in line.
    // Where a frame is not known yet, places by PlaceRightOf.
    static void PlaceRow(const QList<TForm *> &row);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    // Layered transparency; each value is applied at once. Switching it off
    // makes the window an ordinary opaque one again.
    bool AlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool on);
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(int value);

    void SetDefaultButton(TBitBtn *button) { m_defaultButton = button; }
    void SetCancelButton(TBitBtn *button) { m_cancelButton = button; }
    TBitBtn *DefaultButton() const { return m_defaultButton; }

    // Events, run on the UI thread by the layer; an exception escaping one is
    // shown with the standard error message.
    std::function<void(TObject *Sender)> OnShow;
    std::function<void(TObject *Sender, TCloseAction &Action)> OnClose;
    // A key the focused control leaves unused; runs before Enter and Esc are
    // looked at.
    std::function<void(TObject *Sender, TKey &Key)> OnKeyDown;

    void SetMain(bool main) { m_main = main; }

#ifdef THREADS_TEST_SEAMS
    // Every AlphaBlendValue set since creation, in order. Test builds only.
    const QList<int> &AlphaBlendValuesApplied() const
    {
        return m_alphaBlendValuesApplied;
    }
#endif

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ApplyOpacity();
    // Every form of the program, in no particular order.
    static QList<TForm *> Forms();
    QPoint Outer() const;
    // Where the frame's outer corner stands now, the window being shown.
    QPoint OuterOnScreen() const;
    // Left, top, right and bottom of the frame around the client area, in
    // device-independent pixels: the real frame once known, else the frame
    // told in advance, else another form's frame (real, then told).
    QMarginsF Frame() const;

    bool m_main = false;
    // The outer position asked for; what counts until the window is shown.
    QPoint m_outer;
    bool m_showing = false;
    // The show handler waits for the real frame, and Show's activation for
    // the handler, so that the windows it shows are activated first.
    bool m_showHandlerPending = false;
    bool m_activationPending = false;
    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    TBitBtn *m_defaultButton = nullptr;
    TBitBtn *m_cancelButton = nullptr;
    // In device pixels: the frame once the window is framed, and where
    // PlaceRightOf has just put the outer rectangle.
    std::optional<QMargins> m_realFrame;
    std::optional<QRect> m_placedOuter;
#ifdef THREADS_TEST_SEAMS
    QList<int> m_alphaBlendValuesApplied;
#endif
};
