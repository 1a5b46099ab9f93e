#include "Form.h"

#include "Application.h"
#include "BitBtn.h"
#include "WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

// The activations that Show asks for, made one at a time: the window system is
// asked to activate a window only once the one asked for before it has taken
// the input focus, or a short bound has passed without that. On X, the window
// manager's offer of the focus and the focus itself each activate a window in
// Qt; given several requests at once, every window is activated twice over
// before the last one settles. One at a time, each is activated once, in the
// order asked. UI thread only.
class ActivationQueue : public QObject, public QAbstractNativeEventFilter
{
public:
    static void Request(QWidget *window)
    {
        static QPointer<ActivationQueue> instance;
        if (!instance)
            instance = new ActivationQueue(qApp);
        instance->Add(window);
    }

    ~ActivationQueue() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!m_awaited || type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
            return false;
        const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
        const QWindow *handle = m_awaited->windowHandle();
        // After Qt has handled this event itself.
        if (handle && focus->event == xcb_window_t(handle->winId()))
            QTimer::singleShot(0, this, &ActivationQueue::Next);
        return false;
    }

private:
    explicit ActivationQueue(QObject *parent) : QObject(parent)
    {
        m_bound.setSingleShot(true);
        m_bound.setInterval(250);
        connect(&m_bound, &QTimer::timeout, this, &ActivationQueue::Next);
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            qApp->installNativeEventFilter(this);
        } else {
            connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
                if (m_awaited && focused && focused == m_awaited->windowHandle())
                    QTimer::singleShot(0, this, &ActivationQueue::Next);
            });
        }
    }

    void Add(QWidget *window)
    {
        m_pending.removeAll(window);
        m_pending.append(window);
        if (!m_awaited)
            Next();
    }

    void Next()
    {
        m_bound.stop();
        m_awaited = nullptr;
        while (!m_pending.isEmpty()) {
            const QPointer<QWidget> window = m_pending.takeFirst();
            if (!window || !window->isVisible())
                continue;
            m_awaited = window;
            window->activateWindow();
            m_bound.start();
            return;
        }
    }

    QList<QPointer<QWidget>> m_pending;
    QPointer<QWidget> m_awaited;
    QTimer m_bound;
};

} // namespace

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
    raise();
    ActivationQueue::Request(this);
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
    // Qt's frame geometry holds once the window is on the screen. Before, and
    // while the window is being shown, the position asked for is the one the
    // window system gives the frame.
    if (isVisible() && !m_showing)
        return frameGeometry().topLeft();
    return m_outer;
}

int TForm::Width() const
{
    const QMarginsF frame = Frame();
    return qRound(frame.left() + width() + frame.right());
}

QMarginsF TForm::Frame() const
{
    if (isVisible()) {
        const QRect outer = frameGeometry();
        const QRect inner = geometry();
        const QMargins framed(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
        if (!framed.isNull())
            return QMarginsF(framed);
    }
    if (!m_expectedFrameKnown) {
        m_expectedFrame = platform_detail::WindowSystem::ExpectedFrame(const_cast<TForm *>(this));
        m_expectedFrameKnown = true;
    }
    return m_expectedFrame;
}

void TForm::SetLeft(int left)
{
    m_outer = QPoint(left, Top());
    move(m_outer);
}

void TForm::SetTop(int top)
{
    m_outer = QPoint(Left(), top);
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
    if (OnShow)
        TApplication::HandleEvent([this] { OnShow(this); });
    m_showing = false;
}

void TForm::hideEvent(QHideEvent *event)
{
    // A window shown again comes back where it stood.
    if (!event->spontaneous())
        m_outer = frameGeometry().topLeft();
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
