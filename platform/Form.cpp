#include "Form.h"

#include "Application.h"
#include "BitBtn.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QShowEvent>

TForm::TForm(const QString &name, const QString &caption, int clientWidth, int clientHeight,
             int left, int top)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFixedSize(clientWidth, clientHeight);
    move(left, top);
    QFont designed(QStringLiteral("MS Sans Serif"));
    designed.setPixelSize(11);
    setFont(designed);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

int TForm::Left() const
{
    return frameGeometry().left();
}

int TForm::Top() const
{
    return frameGeometry().top();
}

int TForm::Width() const
{
    return frameGeometry().width();
}

void TForm::SetLeft(int left)
{
    move(left, Top());
}

void TForm::SetTop(int top)
{
    move(Left(), top);
}

void TForm::SetAlphaBlend(bool on)
{
    m_alphaBlend = on;
    ApplyOpacity();
}

void TForm::SetAlphaBlendValue(int value)
{
    m_alphaBlendValue = qBound(0, value, 255);
    ApplyOpacity();
}

void TForm::ApplyOpacity()
{
    setWindowOpacity(m_alphaBlend ? m_alphaBlendValue / 255.0 : 1.0);
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (OnShow && !event->spontaneous())
        TApplication::HandleEvent([this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent *event)
{
    TCloseAction action = m_main ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose)
        TApplication::HandleEvent([&] { OnClose(this, action); });
    if (action == TCloseAction::caNone) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_main && Application)
        Application->FormClosed(this);
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        TBitBtn *focused = qobject_cast<TBitBtn *>(focusWidget());
        if (TBitBtn *target = focused ? focused : m_defaultButton) {
            if (target->isEnabled())
                target->click();
            return;
        }
    }
    if (plain && event->key() == Qt::Key_Escape && m_cancelButton) {
        if (m_cancelButton->isEnabled())
            m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
