#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <cstdint>

namespace platform_detail::x11 {

// What the X server tells the application that the layer follows: changes
// that may move or frame its windows, a window manager coming or changing,
// the input focus, and the time of the user's input. Each signal is emitted
// on the UI thread after Qt has handled the event itself. One watch per
// application, owned by it. UI thread only.
class EventWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // The application's watch, made on first use; null outside X11.
    static EventWatch *OfApplication();
    ~EventWatch() override;

    // The time of the user's action that the program is carrying out: while
    // Qt hands over an input (a key or a button), that input's time; an
    // input that carries none (a key another program sent to a window)
    // counts as made when it came, at the server's time of the latest event
    // before it. Anywhere else (an action through the accessibility bus, a
    // timer's), the server's time of the latest event, the nearest the
    // program knows to now. Never 0: where no event has told a time yet,
    // the server is asked (a round trip).
    uint32_t UserTime();
    // Whether the key press with the keycode and time (as Qt hands it over:
    // its native scan code and timestamp) is the server's repeat of a key
    // held down. Told whether or not Qt has seen the repeat as one: it sees
    // it only where the press has come in by the time it reads the release.
    bool IsRepeat(quint32 keycode, quint32 time) const;

    // The window of the program that has the input focus as the events
    // handled so far tell it (not as the server has it now, which may be
    // ahead of them); 0 where none has.
    quint32 Focused() const { return m_focused; }
    // The window of the program the user works in: the one that has the
    // focus, or where none has (the focus has gone to another program since
    // an input that Qt is still to hand over), the one the last input came
    // to; 0 where neither is known.
    quint32 Working() const { return m_focused ? m_focused : m_inputWindow; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A window configured, exposed, mapped or reparented, or a frame's
    // extents set.
    void FrameMayChange();
    // The window manager may have changed: a new check window on the root
    // (a manager started or replaced), a window of the program reparented
    // (into a new manager's frame, or back to the root), or a window's frame
    // extents set anew.
    void ManagerMayChange();
    // The program's window took the input focus, or lost it (not to a
    // keyboard grab).
    void FocusIn(quint32 window);
    void FocusOut(quint32 window);
    // The user pressed a key or a button in the program's window, at the
    // server's time (an input another program sent carries the latest time
    // seen before).
    void UserPressed(quint32 window, uint32_t time);

private:
    explicit EventWatch(QObject *application);
    // Emits after Qt has handled the event in hand.
    template<class Signal, class... Args>
    void Later(Signal signal, Args... args);
    // The server's time of the latest event told; it updates it by time.
    void Seen(uint32_t time);

    quint32 m_focused = 0;
    quint32 m_inputWindow = 0;
    // A key event: its keycode and time.
    struct Key
    {
        quint32 keycode = 0;
        uint32_t time = 0;
    };
    Key m_released;
    Key m_repeat;
    // The windows whose inputs are watched as Qt hands them over.
    QList<QPointer<QWindow>> m_watched;
    // Qt is handing over an input; cleared in the next pass of the event loop.
    bool m_delivering = false;
    // The time of the input Qt hands over.
    uint32_t m_delivered = 0;
    uint32_t m_latest = 0;
    uint32_t m_input = 0;
    uint32_t m_extents;
    uint32_t m_check;
};

} // namespace platform_detail::x11
