#pragma once

#include "Object.h"

#include <QFont>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

class TBitBtn;

enum class TCloseAction { caNone, caHide };

// A top-level window with a fixed single border, system menu and minimize only,
// laid out in pixels as designed. Left, Top and Width are the outer geometry,
// frame included, and hold before the window is first shown: the frame the
// window manager will put around it is learnt beforehand. Enter presses the
// default button unless another button has the focus; Esc presses the cancel
// button. UI thread only.
class TForm : public QWidget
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

    int Left() const;
    int Top() const;
    int Width() const;
    void SetLeft(int left);
    void SetTop(int top);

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
    QPoint Outer() const;
    // Left, top, right and bottom of the frame around the client area.
    QMarginsF Frame() const;

    bool m_main = false;
    // The outer position asked for; what counts until the window is shown.
    QPoint m_outer;
    bool m_showing = false;
    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    TBitBtn *m_defaultButton = nullptr;
    TBitBtn *m_cancelButton = nullptr;
    mutable QMarginsF m_expectedFrame;
    mutable bool m_expectedFrameKnown = false;
#ifdef THREADS_TEST_SEAMS
    QList<int> m_alphaBlendValuesApplied;
#endif
};
