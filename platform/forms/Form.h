#pragma once

#include "Object.h"
#include "ShowState.h"
#include "WindowPlace.h"

#include <QFont>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace platform_detail {
class RowArranger;
}

enum class TCloseAction { caNone, caHide };

// The keys a form hands to OnKeyDown; a handler that acts on one sets it to None.
enum class TKey { None, Plus, Minus, PageUp, PageDown };

// A top-level window with a fixed single border, system menu and minimize only,
// laid out in pixels as designed. Left, Top and Width are the outer geometry,
// frame included, and hold before the window is first shown: the frame the
// window manager will put around it is asked for beforehand where the manager
// tells it, and is the real one once the window is framed. Enter presses the
// default button unless another button has the focus; Esc presses the cancel
// button. Closing a form hides it; the main form's close is the application's
// (see TApplication), the end of the program. On platforms where no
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

    // "MS Sans Serif" at 11 pixels (8 points), the font every window is designed
    // in. Where it is not installed, the font names the first installed of its
    // stand-ins itself, so that Qt finds it at once instead of having fontconfig
    // rank every installed font for the missing family (once per script and
    // style); where none is installed either, it names the designed family and
    // fontconfig's choice is drawn. Needs the application; UI thread.
    static QFont DesignedFont();
    // The designed font's stand-ins, in order of preference: sans serifs with
    // Cyrillic, the first two with the designed font's metrics.
    static QStringList DesignedFontStandIns();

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

    // Lines row[1…] up to the right of row[0], tops level, frames touching
    // to the device pixel: at once by the frames known so far, and again once
    // the real frames are known (or after a bound of a few seconds); then runs
    // settled on the UI thread. Does not wait. Until the user moves a form of
    // the row, a window manager that comes later, is replaced or starts again
    // has the row lined up anew by its frames, row[0] kept where it stood,
    // and settled run again.
    static void LineUp(const QList<TForm *> &row, const std::function<void()> &settled);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    // Layered transparency; each value is applied at once. Switching it off
    // makes the window an ordinary opaque one again.
    bool AlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool on);
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(int value);

    // The buttons Enter and Esc press; set by the buttons of the OK and
    // Cancel kind, or by the program (a window may take another's button).
    void SetDefaultButton(QPushButton *button) { m_defaultButton = button; }
    void SetCancelButton(QPushButton *button) { m_cancelButton = button; }
    QPushButton *DefaultButton() const { return m_defaultButton; }

    // Events, run on the UI thread by the layer; an exception escaping one is
    // shown with the standard error message.
    std::function<void(TObject *Sender)> OnShow;
    std::function<void(TObject *Sender, TCloseAction &Action)> OnClose;
    // A key the focused control leaves unused; runs before Enter and Esc are
    // looked at.
    std::function<void(TObject *Sender, TKey &Key)> OnKeyDown;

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
    friend class platform_detail::RowArranger;

    void ApplyOpacity();
    // Every form of the program, in no particular order.
    static QList<TForm *> Forms();
    // Where the frame's outer corner stands, in device-independent pixels:
    // the place asked for until the window is shown and while its show
    // handler runs; then where the window manager put it, as last seen or
    // told. Asks the window system nothing.
    QPoint Corner() const;
    // Left, top, right and bottom of the frame around the client area, in
    // device-independent pixels: the real frame once known, else the frame
    // expected.
    QMarginsF Frame() const;
    // Asks for the outer corner at corner (device-independent pixels),
    // applied where the platform lets a program place its windows.
    void AskCorner(QPoint corner);
    // The window was seen on the screen at outer with frame (device pixels)
    // while Qt's geometry of it was qtGeometry.
    void SeenFramed(QRect outer, std::optional<QMargins> frame, QRect qtGeometry);
    // Moves the shown window's outer corner to corner (device pixels).
    void MoveOuterTo(QPoint corner, QSize outerSize);

    // The window's place: the one value every position above is read from.
    platform_detail::WindowPlace m_place;
    // Driven by RowArranger; read by Corner.
    platform_detail::ShowState m_show;
    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QPushButton> m_cancelButton;
#ifdef THREADS_TEST_SEAMS
    QList<int> m_alphaBlendValuesApplied;
#endif
};
