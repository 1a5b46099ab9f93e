#pragma once

#include <QPushButton>

#include <functional>

using TObject = QObject;

enum class TBitBtnKind { bkOK, bkCancel };

// A push button with a glyph to the right of its caption. An OK button is the
// default button of its form, a Cancel button its cancel button.
class TBitBtn : public QPushButton
{
    Q_OBJECT

public:
    TBitBtn(QWidget *parent, const QString &name, const QString &caption, TBitBtnKind kind,
            int left, int top, int width, int height);

    TBitBtnKind Kind() const { return m_kind; }

    std::function<void(TObject *Sender)> OnClick;

private:
    TBitBtnKind m_kind;
};
