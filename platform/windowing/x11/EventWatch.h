#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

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

    // The time of the user's last input (a key or a button) the program
    // received. An input that carries no time (a key another program sent to
    // a window) counts as made when it came: the server's time of the
    // latest event before it. Before any input, the server's time of the
    // latest event. Never 0: where no event has told a time yet, the server
    // is asked (a round trip).
    uint32_t UserTime();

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
    uint32_t m_latest = 0;
    uint32_t m_input = 0;
    uint32_t m_extents;
    uint32_t m_check;
};

} // namespace platform_detail::x11
