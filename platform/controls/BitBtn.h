#pragma once

#include "Object.h"

#include <QPushButton>

#include <functional>

enum class TBitBtnKind { bkOK, bkCancel };

// A push button with a glyph to the right of its caption, the two centred
// together: a green check mark for an OK button, a red cross for a Cancel one,
// each greyed while the button is disabled. An OK button is the default button
// of its form, a Cancel button its cancel button. The default button is drawn
// with the heavy border while no other button has the focus, a focused button
// while it has it.
class TBitBtn : public QPushButton
{
    Q_OBJECT

public:
    // Width and height of a glyph, in device-independent pixels.
    static constexpr int GlyphSize = 18;
    // Gap between caption and glyph.
    static constexpr int Spacing = 4;

    TBitBtn(QWidget *parent, const QString &name, const QString &caption, TBitBtnKind kind,
            int left, int top, int width, int height);

    // The glyph of a kind: 18 × 18, drawn again at 36 × 36 for scaled
    // screens, with its greyed twin as the disabled mode.
    static QIcon Glyph(TBitBtnKind kind);

    // Where the caption and the glyph are drawn, inside the button.
    QRect CaptionRect() const;
    QRect GlyphRect() const;

    std::function<void(TObject *Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool DrawnAsDefault() const;
    void UpdateButtons();
};
