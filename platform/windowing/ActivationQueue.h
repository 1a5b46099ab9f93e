#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace platform_detail {

// The activations asked for through WindowSystem::Activate, made one at a
// time: the window system is asked to activate a window only once the one
// asked for before it has taken the input focus, or a short bound has passed
// without that. On X, the window manager's offer of the focus and the focus
// itself each activate a window in Qt; given several requests at once, every
// window is activated twice over before the last one settles. One at a time,
// each is activated once, in the order asked. One queue per application,
// owned by it. UI thread only.
class ActivationQueue : public QObject, public QAbstractNativeEventFilter
{
public:
    // The application's queue, made on first use.
    static ActivationQueue *Instance();
    ~ActivationQueue() override;

    // Raises and activates the shown top-level window once every window asked
    // for before it has taken the input focus (or the bound has passed).
    // Asking again for a window still waiting moves it to the end. A window
    // hidden or deleted by its turn is left out; one already active is only
    // raised.
    void Request(QWidget *window);

    // How long a window is given to take the focus, in milliseconds.
    int Bound() const { return m_bound.interval(); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;

private:
    explicit ActivationQueue(QObject *parent);
    void Next();
    void Refused();

    QList<QPointer<QWidget>> m_pending;
    QPointer<QWidget> m_awaited;
    QTimer m_bound;
};

} // namespace platform_detail
