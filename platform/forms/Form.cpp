#include "Form.h"

#include "FormEvents.h"
#include "RowArranger.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QHideEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

using platform_detail::WindowPlace;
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
    m_place = WindowPlace::FromLogical(QPoint(left, top), devicePixelRatioF(),
                                       WindowPlace::Source::Designed);
    move(left, top);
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
    // placed: a manager may take a window's place only from its creation
    // (e.g. weston's).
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

QStringList TForm::DesignedFontStandIns()
{
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
            QStringLiteral("DejaVu Sans")};
}

QFont TForm::DesignedFont()
{
    // Qt reads the installed fonts once a run; the choice is made once too.
    static const QString family = [] {
        const QString designed = QStringLiteral("MS Sans Serif");
        if (QFontDatabase::hasFamily(designed))
            return designed;
        for (const QString &standIn : DesignedFontStandIns())
            if (QFontDatabase::hasFamily(standIn))
                return standIn;
        return designed;
    }();
    QFont font(family);
    font.setPixelSize(11);
    return font;
}

void TForm::Show()
{
    show();
    platform_detail::RowArranger::ActivateWhenShown(this);
}

int TForm::Left() const
{
    return Corner().x();
}

int TForm::Top() const
{
    return Corner().y();
}

QPoint TForm::Corner() const
{
    const qreal ratio = devicePixelRatioF();
    // Before the window is on the screen, and while its show handler runs,
    // the place asked for is the one the window system gives the frame.
    if (!isVisible() || m_show.RunningHandler())
        return m_place.LogicalCorner(ratio);
    // Once on the screen the window stands where the window manager put it:
    // where it was last seen or placed, unless Qt has been told of a newer
    // place since. Some managers never tell Qt where they put the window
    // (e.g. weston's), and Qt's geometry is then the one asked.
    if (!m_place.OutdatedBy(geometry()))
        return m_place.LogicalCorner(ratio);
    if (const std::optional<QMargins> frame = m_place.Frame()) {
        const QPointF corner
                = QPointF(geometry().topLeft()) - QPointF(frame->left(), frame->top()) / ratio;
        return corner.toPoint();
    }
    return frameGeometry().topLeft();
}

void TForm::AskCorner(QPoint corner)
{
    m_place = WindowPlace::FromLogical(corner, devicePixelRatioF(), WindowPlace::Source::Asked,
                                       m_place.Frame());
    if (WindowSystem::CanPlaceWindows())
        move(corner);
}

void TForm::SeenFramed(QRect outer, std::optional<QMargins> frame, QRect qtGeometry)
{
    m_place = WindowPlace::OnScreen(outer, frame, WindowPlace::Source::Seen, qtGeometry);
}

void TForm::MoveOuterTo(QPoint corner, QSize outerSize)
{
    WindowSystem::MoveFrameTo(this, corner);
    m_place = WindowPlace::OnScreen(QRect(corner, outerSize), m_place.Frame(),
                                    WindowPlace::Source::Placed, geometry());
}

int TForm::Width() const
{
    const QMarginsF frame = Frame();
    return qRound(frame.left() + width() + frame.right());
}

QMarginsF TForm::Frame() const
{
    const qreal ratio = devicePixelRatioF();
    if (const std::optional<QMargins> frame = m_place.Frame())
        return QMarginsF(*frame) / ratio;
    if (const std::optional<QMargins> told = WindowSystem::ExpectedFrame(const_cast<TForm *>(this)))
        return QMarginsF(*told) / ratio;
    return QMarginsF();
}

void TForm::LineUp(const QList<TForm *> &row, const std::function<void()> &settled)
{
    platform_detail::RowArranger::LineUp(row, settled);
}

void TForm::SetLeft(int left)
{
    AskCorner(QPoint(left, Top()));
}

void TForm::SetTop(int top)
{
    AskCorner(QPoint(Left(), top));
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
    // The frames asked for in advance get a short time to come in, so that
    // the show handler places by them; managers that never answer cost no more.
    QList<QWidget *> windows;
    for (TForm *form : Forms())
        windows.append(form->Widget());
    WindowSystem::AwaitExpectedFrames(windows, 50);
    if (OnShow)
        platform_detail::RowArranger::RunShowHandler(this, [this] { OnShow(this); });
}

void TForm::hideEvent(QHideEvent *event)
{
    // A window shown again comes back where it stood.
    if (!event->spontaneous() && WindowSystem::CanPlaceWindows()) {
        if (const std::optional<QRect> outer = WindowSystem::ActualOuter(this)) {
            const std::optional<QMargins> frame = m_place.Frame();
            SeenFramed(*outer, frame ? frame : WindowSystem::ActualFrame(this), geometry());
        } else if (m_place.OutdatedBy(geometry())) {
            // Where Qt last knew it: asked for again when the window is shown.
            m_place = WindowPlace::FromLogical(Corner(), devicePixelRatioF(),
                                               WindowPlace::Source::Asked, m_place.Frame());
        }
    }
    QWidget::hideEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    // The main form's close never comes here: the application takes it.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        platform_detail::RunHandler([&] { OnClose(this, action); });
    event->setAccepted(action != TCloseAction::caNone);
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    // Alt+F4 closes the window as its title-bar button does. Window managers
    // bind the key themselves, and it then never reaches a window; it comes
    // here where the manager let it through: one that does not bind it, or
    // one whose binding did not hold at that moment (a manager may take up
    // all its key grabs again whenever the keyboard map changes, e.g.
    // openbox, and a key pressed meanwhile goes to the focused window). Held
    // down, it closes only once.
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
            platform_detail::RunHandler([&] { OnKeyDown(this, key); });
            if (key == TKey::None)
                return;
        }
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Held down, Enter presses once. Its repeats may come to a window
        // the press never came to: a tool that sends the press as a real key
        // and the release to a window only (xdotool's key --window, once
        // Start has moved the focus) leaves the key down in the server, and
        // its repeats would start a run in whichever window the user
        // activates next, and take the focus from it.
        if (event->isAutoRepeat()
            || WindowSystem::IsKeyRepeat(event->nativeScanCode(), event->timestamp()))
            return;
        QPushButton *focused = qobject_cast<QPushButton *>(focusWidget());
        if (QPushButton *target = focused ? focused : m_defaultButton.data()) {
            if (target->isEnabled())
                target->click();
            return;
        }
    }
    if (plain && event->key() == Qt::Key_Escape) {
        if (m_cancelButton) {
            if (m_cancelButton->isEnabled())
                m_cancelButton->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
