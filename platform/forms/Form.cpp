#include "Form.h"

#include "Application.h"
#include "BitBtn.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>

#include <memory>
#include <utility>

using platform_detail::WindowSystem;

TForm::TForm(const QString &name, const QString &caption, int left, int top, int clientWidth,
             int clientHeight)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                      | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFixedSize(clientWidth, clientHeight);
    m_outer = QPoint(left, top);
    move(m_outer);
    setFont(DesignedFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    // The window manager is not to focus a window as it maps it: Show asks
    // for each activation itself, one window at a time, and a focus given on
    // map as well activates every window of the start-up twice.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The first form, the main one, asks now, so that the answer is in by the
    // time the windows are placed; the others take the same frame as their
    // estimate. Their native windows are made only when shown, where they were
    // placed: some managers (weston's) take a window's place only from its
    // creation.
    if (Forms().size() == 1)
        WindowSystem::RequestFrame(this);
}

QList<TForm *> TForm::Forms()
{
    QList<TForm *> forms;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (TForm *form = Of(widget))
            forms.append(form);
    }
    return forms;
}

TForm *TForm::Of(QObject *object)
{
    return object && object->inherits("TForm") ? static_cast<TForm *>(object) : nullptr;
}

QFont TForm::DesignedFont()
{
    QFont designed(QStringLiteral("MS Sans Serif"));
    designed.setPixelSize(11);
    return designed;
}

void TForm::Show()
{
    show();
    if (m_showHandlerPending)
        m_activationPending = true;
    else
        WindowSystem::Activate(this);
}

int TForm::Left() const
{
    return Outer().x();
}

int TForm::Top() const
{
    return Outer().y();
}

QPoint TForm::Outer() const
{
    // Once on the screen the window stands where the window manager put it.
    // Before, and while the window is being shown, the position asked for is
    // the one the window system gives the frame.
    if (isVisible() && !m_showing)
        return OuterOnScreen();
    return m_outer;
}

QPoint TForm::OuterOnScreen() const
{
    // Where the window system tells it: some managers (weston's) never tell
    // Qt where they put the window, and Qt's geometry is then the one asked.
    if (const std::optional<QRect> outer = WindowSystem::ActualOuter(const_cast<TForm *>(this)))
        return (QPointF(outer->topLeft()) / devicePixelRatioF()).toPoint();
    if (m_realFrame) {
        const QPointF corner = QPointF(geometry().topLeft())
                - QPointF(m_realFrame->left(), m_realFrame->top()) / devicePixelRatioF();
        return corner.toPoint();
    }
    return frameGeometry().topLeft();
}

int TForm::Width() const
{
    const QMarginsF frame = Frame();
    return qRound(frame.left() + width() + frame.right());
}

QMarginsF TForm::Frame() const
{
    const qreal ratio = devicePixelRatioF();
    if (m_realFrame)
        return QMarginsF(*m_realFrame) / ratio;
    if (const std::optional<QMargins> told = WindowSystem::ExpectedFrame(const_cast<TForm *>(this)))
        return QMarginsF(*told) / ratio;
    // Else the frame of another window of ours is the best estimate: the
    // real one where there is one, else the one told in advance.
    std::optional<QMargins> told;
    for (TForm *other : Forms()) {
        if (other == this)
            continue;
        if (other->m_realFrame)
            return QMarginsF(*other->m_realFrame) / ratio;
        if (!told && other->windowHandle())
            told = WindowSystem::ExpectedFrame(other);
    }
    return told ? QMarginsF(*told) / ratio : QMarginsF();
}

void TForm::WhenFramed(const QList<TForm *> &forms, const std::function<void()> &handler)
{
    if (forms.isEmpty())
        return;
    // A form counts as framed once its outer rectangle stands still for one
    // look: some managers adjust the frame just after mapping.
    struct Watch
    {
        QList<TForm *> forms;
        QList<std::optional<QRect>> seen;
        std::function<void()> handler;
        int looks = 0;
    };
    auto watch = std::make_shared<Watch>(Watch{forms, {}, handler, 0});
    watch->seen.resize(forms.size());
    auto *timer = new QTimer(forms.first());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, watch] {
        constexpr int bound = 300; // looks, three seconds
        bool all = true;
        for (qsizetype i = 0; i < watch->forms.size(); ++i) {
            TForm *form = watch->forms[i];
            const std::optional<QRect> outer
                    = form->isVisible() ? WindowSystem::ActualOuter(form) : std::nullopt;
            if (outer && outer == watch->seen[i])
                form->m_realFrame = WindowSystem::ActualFrame(form);
            else
                all = false;
            watch->seen[i] = outer;
        }
        if (!all && ++watch->looks < bound)
            return;
        timer->stop();
        timer->deleteLater();
        TApplication::HandleEvent(watch->handler);
    });
    timer->start();
}

void TForm::PlaceRightOf(TForm *left)
{
    if (!WindowSystem::CanPlaceWindows())
        return;
    const std::optional<QRect> neighbour
            = left->m_placedOuter ? left->m_placedOuter : WindowSystem::ActualOuter(left);
    const std::optional<QRect> mine = WindowSystem::ActualOuter(this);
    if (!neighbour || !mine) {
        SetTop(left->Top());
        SetLeft(left->Left() + left->Width());
        return;
    }
    const QPoint corner(neighbour->right() + 1, neighbour->top());
    WindowSystem::MoveFrameTo(this, corner);
    m_outer = (QPointF(corner) / devicePixelRatioF()).toPoint();
    m_placedOuter = QRect(corner, mine->size());
    // Counts only for the calls of the same handler.
    QTimer::singleShot(0, this, [this] { m_placedOuter.reset(); });
}

void TForm::SetLeft(int left)
{
    m_outer = QPoint(left, Top());
    if (WindowSystem::CanPlaceWindows())
        move(m_outer);
}

void TForm::SetTop(int top)
{
    m_outer = QPoint(Left(), top);
    if (WindowSystem::CanPlaceWindows())
        move(m_outer);
}

void TForm::SetAlphaBlend(bool on)
{
    m_alphaBlend = on;
    ApplyOpacity();
}

void TForm::SetAlphaBlendValue(int value)
{
    m_alphaBlendValue = qBound(0, value, 255);
#ifdef THREADS_TEST_SEAMS
    m_alphaBlendValuesApplied.append(m_alphaBlendValue);
#endif
    ApplyOpacity();
}

void TForm::ApplyOpacity()
{
    if (!WindowSystem::CanSetOpacity())
        return;
    setWindowOpacity(m_alphaBlend ? m_alphaBlendValue / 255.0 : 1.0);
    if (!m_alphaBlend)
        platform_detail::WindowSystem::ClearOpacity(this);
    platform_detail::WindowSystem::Flush();
}

void TForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_showing = true;
    // The frames asked for in advance get a short time to come in, so that
    // the show handler places by them; managers that never answer cost no more.
    QList<QWidget *> windows;
    for (TForm *form : Forms())
        windows.append(form->Widget());
    WindowSystem::AwaitExpectedFrames(windows, 50);
    if (OnShow) {
        // The handler places windows by this one's frame. Where the manager
        // has told none in advance, it runs once the real frame is known: some
        // managers (weston's) place a window only where it is created, so the
        // windows the handler shows must be created where they belong.
        // While it runs, the window reports the place asked for: the manager
        // may not have moved the frame there yet.
        if (WindowSystem::ExpectedFrame(this) || !WindowSystem::CanPlaceWindows()) {
            TApplication::HandleEvent([this] { OnShow(this); });
        } else {
            m_showHandlerPending = true;
            WhenFramed({this}, [this] {
                m_showing = true;
                const auto shown = qScopeGuard([this] {
                    m_showing = false;
                    m_showHandlerPending = false;
                    if (std::exchange(m_activationPending, false))
                        WindowSystem::Activate(this);
                });
                OnShow(this);
            });
        }
    }
    m_showing = false;
}

void TForm::hideEvent(QHideEvent *event)
{
    // A window shown again comes back where it stood.
    if (!event->spontaneous() && WindowSystem::CanPlaceWindows())
        m_outer = OuterOnScreen();
    QWidget::hideEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    TCloseAction action = TCloseAction::caHide;
    if (m_main && Application) {
        // The main form's close is final: it begins once, and everything
        // after it in the same batch of events is dropped.
        if (!Application->BeginClose()) {
            event->ignore();
            return;
        }
        if (OnClose)
            TApplication::HandleCloseEvent([&] { OnClose(this, action); });
        if (action == TCloseAction::caNone) {
            Application->CancelClose();
            event->ignore();
            return;
        }
    } else if (OnClose) {
        TApplication::HandleEvent([&] { OnClose(this, action); });
    }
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
    // Alt+F4 closes the window as its title-bar button does. Window managers
    // bind the key themselves, and it then never reaches a window; it comes
    // here where the manager let it through: one that does not bind it, or
    // one whose binding did not hold at that moment (openbox takes up all its
    // key grabs again whenever the keyboard map changes, and a key pressed
    // meanwhile goes to the focused window). Held down, it closes only once.
    if (event->key() == Qt::Key_F4
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        if (!event->isAutoRepeat())
            close();
        return;
    }
    // "+" needs Shift on many layouts.
    const bool shifted = !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    if (OnKeyDown) {
        TKey key = TKey::None;
        switch (event->key()) {
        case Qt::Key_Plus:
            key = shifted ? TKey::Plus : TKey::None;
            break;
        case Qt::Key_Minus:
            key = shifted ? TKey::Minus : TKey::None;
            break;
        case Qt::Key_PageUp:
            key = plain ? TKey::PageUp : TKey::None;
            break;
        case Qt::Key_PageDown:
            key = plain ? TKey::PageDown : TKey::None;
            break;
        default:
            break;
        }
        if (key != TKey::None) {
            TApplication::HandleEvent([&] { OnKeyDown(this, key); });
            if (key == TKey::None)
                return;
        }
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        TBitBtn *focused = qobject_cast<TBitBtn *>(focusWidget());
        if (TBitBtn *target = focused ? focused : m_defaultButton) {
            if (target->isEnabled())
                target->click();
            return;
        }
    }
    if (plain && event->key() == Qt::Key_Escape) {
        TBitBtn *cancel = m_cancelButton;
        if (!cancel) {
            for (TForm *form : Forms()) {
                if (form->m_main)
                    cancel = form->m_cancelButton;
            }
        }
        if (cancel) {
            if (cancel->isEnabled())
                cancel->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
