// The floor: the least a Qt Widgets program spends to show one line per tick.
// One window titled and sized as the control window, with one QLabel; N and T
// are set by the keys the program takes ("+" and "−" step N from 10 within 1…100,
// PageUp and PageDown step T by 100 within 100…10000), Enter starts a run:
// a QTimer changes the label's text to the next element line every T ms, N
// times. Nothing tuned: the default style and font, a plain QTimer.
//
// It takes the X path the program takes (the pictures over the connection,
// not through MIT-SHM), so the two are measured on the same path, and it is
// started and driven as the program is: bench_process finds the run's end by
// its worker thread, which here only waits, from Enter to the last tick.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Lives from the start of a run to its end, and does nothing else: what
// bench_process watches for.
class RunMarker
{
public:
    ~RunMarker() { End(); }
    void Begin()
    {
        End();
        m_ended = false;
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_ended; });
        });
    }
    void End()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = true;
    std::thread m_thread;
};

class FloorWindow : public QWidget
{
public:
    FloorWindow()
    {
        setWindowTitle(QStringLiteral("Threads"));
        setFixedSize(185, 241);
        m_label = new QLabel(this);
        m_label->setGeometry(8, 8, 169, 16);
        ShowSettings();
        // Precise, so that a run lasts N × T as the program's pauses make
        // its run last (a coarse timer may end it some T/5 early), which is
        // how bench_process tells that the settings took.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &FloorWindow::Tick);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Plus:
            m_n = qMin(m_n + 1, 100);
            break;
        case Qt::Key_Minus:
            m_n = qMax(m_n - 1, 1);
            break;
        case Qt::Key_PageUp:
            m_t = qMin(m_t + 100, 10000);
            break;
        case Qt::Key_PageDown:
            m_t = qMax(m_t - 100, 100);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Start();
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        if (!m_timer.isActive())
            ShowSettings();
    }

private:
    void ShowSettings() { m_label->setText(QStringLiteral("N = %1, T = %2").arg(m_n).arg(m_t)); }

    void Start()
    {
        m_marker.Begin();
        m_shown = 0;
        m_timer.start(m_t);
    }

    void Tick()
    {
        ++m_shown;
        const int value = QRandomGenerator::global()->bounded(-999, 1000);
        m_label->setText(QStringLiteral("A[%1] = %2").arg(m_shown).arg(value));
        if (m_shown >= m_n) {
            m_timer.stop();
            m_marker.End();
        }
    }

    QLabel *m_label;
    QTimer m_timer;
    RunMarker m_marker;
    int m_n = 10;
    int m_t = 100;
    int m_shown = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    FloorWindow window;
    window.show();
    return app.exec();
}
