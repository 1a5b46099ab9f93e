// The same job as the program, written the plain way with Qt alone: the
// reference bench_process measures the program beside. A control window (N,
// T, a progress bar, Start, Stop) and three result windows with a
// QListWidget each; a producer, a palindrome checker and a three-point
// orderer, each a QThread, which hand their lines to the UI thread through
// Qt::BlockingQueuedConnection calls. Nothing in it is tuned: it is what a
// competent Qt programmer writes first.
//
// It takes the program's keys, as a Qt programmer gives them, with window
// shortcuts: "+" and "−" step N, PageUp and PageDown step T, Enter presses
// Start (the default button, which has the focus). Its workers are the
// threads named Producer, Checker and Orderer.

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QWaitCondition>
#include <QWidget>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

class ControlWindow;

// What a run's three workers share.
struct Run
{
    // Set by startRun before the workers start and not changed after, so n and t are read without
    // a lock.
    int n = 0;
    int t = 100;
    // Sized to n before the workers start, so it does not grow during a run; its values are read
    // and written under arrayMutex.
    std::vector<int> elements;
    QMutex arrayMutex;
    // How many elements are released to the other workers: element i may be read once produced >
    // i.
    std::atomic<int> produced{0};

    // Stop: wakes every pause at once.
    QMutex stopMutex;
    QWaitCondition stopped;
    // Guarded by stopMutex. It goes only from false to true; the next run gets a new Run.
    bool stop = false;
};

class Worker : public QThread
{
public:
    // QThread takes the system thread's name from the object name as it starts, so the name is set
    // here, before start(); bench_process can find the workers by it.
    Worker(Run &run, const QString &name) : m_run(run) { setObjectName(name); }

protected:
    // Sleeps ms milliseconds or until the run is stopped; false once stopped.
    bool pause(int ms)
    {
        QMutexLocker locker(&m_run.stopMutex);
        // Checked under the mutex that wait() releases while it sleeps: a stop set just before the
        // pause is seen here, one set during it wakes the wait.
        if (!m_run.stop)
            m_run.stopped.wait(&m_run.stopMutex, ms);
        return !m_run.stop;
    }
    bool stopped()
    {
        QMutexLocker locker(&m_run.stopMutex);
        return m_run.stop;
    }

    Run &m_run;
};

// Widgets the workers fill, owned by their parent widgets and not by this struct. The workers
// touch them only inside calls that run on the UI thread.
struct Windows
{
    QWidget *control = nullptr;
    QProgressBar *progress = nullptr;
    QListWidget *listA = nullptr;
    QListWidget *listB = nullptr;
    QListWidget *listC = nullptr;
    QLabel *minLabel = nullptr;
    QLabel *midLabel = nullptr;
    QLabel *maxLabel = nullptr;
};

// Makes one element per T, shows it, and releases it through Run::produced after the pause that
// follows.
class Producer : public Worker
{
public:
    Producer(Run &run, Windows &w) : Worker(run, QStringLiteral("Producer")), m_w(w) { }

protected:
    void run() override
    {
        std::srand(unsigned(std::time(nullptr)));
        for (int i = 0; i < m_run.n; ++i) {
            int value;
            {
                QMutexLocker locker(&m_run.arrayMutex);
                // The remainder is 0…1998, so the value is -999…999: 0 gives -999 and 1998 gives
                // 999.
                value = std::rand() % 1999 - 999;
                m_run.elements[size_t(i)] = value;
            }
            // The lambda runs in the thread of m_w.control while this one waits for it, so what it
            // captures stays alive. The array's lock is already released, so the UI thread never
            // runs it with arrayMutex held here.
            QMetaObject::invokeMethod(
                    m_w.control,
                    [this, i, value] {
                        m_w.progress->setValue(i + 1);
                        m_w.listA->addItem(QStringLiteral("A[%1] = %2").arg(i + 1).arg(value));
                    },
                    Qt::BlockingQueuedConnection);
            // A stop during the pause leaves this element in the list but not in produced, which
            // is how the Orderer can tell an incomplete array.
            if (!pause(m_run.t))
                return;
            m_run.produced.store(i + 1);
        }
    }

private:
    Windows &m_w;
};

// Follows the producer one element behind or more: it polls produced every T and, when several
// elements are waiting, checks them without a pause between.
class Checker : public Worker
{
public:
    Checker(Run &run, Windows &w, Producer *producer)
        : Worker(run, QStringLiteral("Checker")), m_w(w), m_producer(producer)
    { }

protected:
    void run() override
    {
        for (int i = 0; i < m_run.n; ++i) {
            while (m_run.produced.load() <= i) {
                // The second load is needed: the producer may have stored its last count and ended
                // after the loop's test. Only a count still too low after the end means that
                // element i will not come.
                if (m_producer->isFinished() && m_run.produced.load() <= i)
                    return;
                if (!pause(m_run.t))
                    return;
            }
            int value;
            {
                QMutexLocker locker(&m_run.arrayMutex);
                value = m_run.elements[size_t(i)];
            }
            // The sign is dropped, so -121 is tested as "121".
            const std::string digits = std::to_string(std::abs(long(value)));
            // Compares the first half with the end read backwards: for "121" one pair, '1' and
            // '1'; for "1221" two. A single digit has an empty half and counts as a palindrome.
            const bool palindrome = std::equal(digits.begin(), digits.begin() + digits.size() / 2,
                                               digits.rbegin());
            QMetaObject::invokeMethod(
                    m_w.control,
                    [this, i, palindrome] {
                        m_w.listB->addItem(QStringLiteral("A[%1] - %2")
                                                   .arg(i + 1)
                                                   .arg(palindrome ? QStringLiteral("Palindrom")
                                                                   : QStringLiteral("No")));
                    },
                    Qt::BlockingQueuedConnection);
        }
    }

private:
    Windows &m_w;
    Producer *m_producer;
};

// Waits for the whole array, puts its first, middle and last elements in ascending order, and
// shows the result in one call. The other elements keep their places.
class Orderer : public Worker
{
public:
    Orderer(Run &run, Windows &w, Producer *producer)
        : Worker(run, QStringLiteral("Orderer")), m_w(w), m_producer(producer)
    { }

protected:
    void run() override
    {
        const int n = m_run.n;
        // Polls until at most one element is outstanding, then leaves the rest to wait(). With n =
        // 1 the loop is not entered at all.
        while (m_run.produced.load() + 1 < n) {
            if (m_producer->isFinished() && m_run.produced.load() + 1 < n)
                return;
            if (!pause(m_run.t))
                return;
        }
        // The producer stores the last element within a moment.
        m_producer->wait();
        // A producer that was stopped has also ended, so the end alone does not prove a full
        // array; the count does.
        if (stopped() || m_run.produced.load() < n)
            return;
        // The middle index, the lower of the two for an even n: n = 5 gives 2, shown as A[3]; n =
        // 10 gives 4, shown as A[5]; n = 2 gives 0, the first element itself.
        const int mid = n % 2 == 1 ? n / 2 : n / 2 - 1;
        const int last = n - 1;
        std::vector<int> e;
        {
            QMutexLocker locker(&m_run.arrayMutex);
            std::vector<int> &a = m_run.elements;
            // The smallest of the three goes first, then the other two are ordered. First, middle,
            // last = 5, 9, 2: min is last, the swap gives 2, 9, 5, and the second swap gives 2, 5,
            // 9. On equal values the earlier index is kept, and a swap with itself changes
            // nothing.
            int min = 0;
            if (a[size_t(mid)] < a[size_t(min)])
                min = mid;
            if (a[size_t(last)] < a[size_t(min)])
                min = last;
            std::swap(a[0], a[size_t(min)]);
            std::swap(a[size_t(mid)], a[size_t(a[size_t(last)] < a[size_t(mid)] ? last : mid)]);
            // A copy, so that the lock is released before the blocking call. The lambda may hold
            // it by reference, because this thread waits until the lambda is done.
            e = a;
        }
        QMetaObject::invokeMethod(
                m_w.control,
                [this, &e, n, mid] {
                    m_w.minLabel->setText(QStringLiteral("минимальный - A[1]=%1").arg(e[0]));
                    m_w.midLabel->setText(
                            QStringLiteral("средний - A[%1]=%2").arg(mid + 1).arg(e[size_t(mid)]));
                    m_w.maxLabel->setText(
                            QStringLiteral("максимальный - A[%1]=%2").arg(n).arg(e[size_t(n - 1)]));
                    for (int i = 0; i < n; ++i)
                        m_w.listC->addItem(
                                QStringLiteral("A[%1] = %2").arg(i + 1).arg(e[size_t(i)]));
                },
                Qt::BlockingQueuedConnection);
    }

private:
    Windows &m_w;
    Producer *m_producer;
};

// Builds a result window without a parent, which the caller must delete, and hands its list back
// through list. listTop is the list's top in the window: 16 lets the group fill the window, while
// 81 is the 65 left free above the group plus 16 inside it.
QWidget *ResultWindow(const QString &title, int width, int height, const QString &group,
                      QListWidget *&list, int listTop)
{
    auto *window = new QWidget;
    window->setWindowTitle(title);
    window->setFixedSize(width, height);
    auto *box = new QGroupBox(group, window);
    box->setGeometry(0, listTop == 16 ? 0 : 65, width, listTop == 16 ? height : height - 65);
    list = new QListWidget(box);
    list->setGeometry(8, 16, width - 16, box->height() - 22);
    return window;
}

// Owns the windows and the current run. It starts and joins the workers from the UI thread, where
// their blocking calls are also carried out.
class ControlWindow : public QWidget
{
public:
    ControlWindow()
    {
        setWindowTitle(QStringLiteral("Threads"));
        setFixedSize(185, 241);
        m_w.control = this;

        auto *countBox = new QGroupBox(QStringLiteral("Количество элементов массива"), this);
        countBox->setGeometry(0, 0, 185, 57);
        m_n = new QSpinBox(countBox);
        m_n->setGeometry(8, 20, 41, 24);
        // The lower bound keeps the array from being empty, which the Orderer relies on when it
        // reads its first and last elements.
        m_n->setRange(1, 100);
        // bench_process counts its key presses from the starting values: 90 presses of "+" take N
        // from 10 to 100, and 99 of PageUp take T from 100 to 10000.
        m_n->setValue(10);
        auto *nLabel = new QLabel(QStringLiteral("элемент(ов)"), countBox);
        nLabel->setGeometry(56, 24, 120, 16);

        auto *intervalBox = new QGroupBox(QStringLiteral("Интервал создания элементов"), this);
        intervalBox->setGeometry(0, 56, 185, 57);
        m_t = new QSpinBox(intervalBox);
        m_t->setGeometry(8, 20, 41, 24);
        m_t->setRange(100, 10000);
        m_t->setSingleStep(100);
        m_t->setValue(100);
        auto *tLabel = new QLabel(QStringLiteral("милисекунд"), intervalBox);
        tLabel->setGeometry(56, 24, 120, 16);

        auto *threadsBox = new QGroupBox(QStringLiteral("Управление потоками"), this);
        threadsBox->setGeometry(0, 112, 185, 129);
        m_w.progress = new QProgressBar(threadsBox);
        m_w.progress->setGeometry(16, 28, 150, 17);
        m_w.progress->setTextVisible(false);
        auto *start = new QPushButton(QStringLiteral("Запуск потоков"), threadsBox);
        start->setGeometry(16, 56, 153, 25);
        auto *stop = new QPushButton(QStringLiteral("Завершение потоков"), threadsBox);
        stop->setGeometry(16, 88, 153, 25);
        connect(start, &QPushButton::clicked, this, &ControlWindow::startRun);
        connect(stop, &QPushButton::clicked, this, &ControlWindow::stopRun);
        // Outside a dialog, Enter clicks a push button only if it has the focus and is default or
        // auto-default, so both calls are needed.
        start->setDefault(true);
        start->setFocus();
        const auto shortcut = [this](QKeyCombination key, auto step) {
            connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, step);
        };
        // Qt adds KeypadModifier to the keys of the keypad, and a shortcut without it does not
        // match them; each sign is therefore bound twice.
        for (Qt::KeyboardModifiers pad : {Qt::NoModifier, Qt::KeypadModifier}) {
            shortcut(pad | Qt::Key_Plus, [this] { m_n->stepUp(); });
            shortcut(pad | Qt::Key_Minus, [this] { m_n->stepDown(); });
        }
        shortcut(QKeyCombination(Qt::Key_PageUp), [this] { m_t->stepUp(); });
        shortcut(QKeyCombination(Qt::Key_PageDown), [this] { m_t->stepDown(); });

        m_a = ResultWindow(QStringLiteral("Thread A"), 153, 241,
                           QStringLiteral("Создаваемый массив"), m_w.listA, 16);
        m_b = ResultWindow(QStringLiteral("Thread B"), 153, 241, QStringLiteral("Палиндромы"),
                           m_w.listB, 16);
        m_c = ResultWindow(QStringLiteral("Thread C"), 154, 240,
                           QStringLiteral("Отсортированный массив"), m_w.listC, 81);
        // Fills the 65 pixels that ResultWindow left free above the list's group.
        auto *labels = new QGroupBox(QStringLiteral("min, av, max"), m_c);
        labels->setGeometry(0, 0, 154, 65);
        m_w.minLabel = new QLabel(QStringLiteral("минимальный - "), labels);
        m_w.minLabel->setGeometry(8, 16, 140, 13);
        m_w.midLabel = new QLabel(QStringLiteral("средний - "), labels);
        m_w.midLabel->setGeometry(8, 32, 140, 13);
        m_w.maxLabel = new QLabel(QStringLiteral("максимальный -"), labels);
        m_w.maxLabel->setGeometry(8, 48, 140, 13);
    }

    ~ControlWindow() override
    {
        // First, because a running worker still writes to the lists and labels of the windows
        // deleted below. Those have no parent, so nothing else deletes them.
        stopRun();
        delete m_a;
        delete m_b;
        delete m_c;
    }

    void showAll()
    {
        move(372, 416);
        show();
        // Each window starts where the one before it ends, so the moves must keep this order.
        // Without frames the left edges would be 372, 557, 710 and 863.
        m_a->move(372 + frameGeometry().width(), 416);
        m_b->move(m_a->x() + m_a->frameGeometry().width(), 416);
        m_c->move(m_b->x() + m_b->frameGeometry().width(), 416);
        m_a->show();
        m_b->show();
        m_c->show();
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        stopRun();
        event->accept();
        // The result windows may still be open and would keep the event loop running, so the end
        // is asked for outright.
        qApp->quit();
    }

private:
    void startRun()
    {
        // The workers of the previous run must have ended before their lists are cleared and their
        // Run is replaced.
        stopRun();
        m_run = std::make_unique<Run>();
        m_run->n = m_n->value();
        m_run->t = m_t->value();
        m_run->elements.assign(size_t(m_run->n), 0);
        m_w.listA->clear();
        m_w.listB->clear();
        m_w.listC->clear();
        m_w.progress->setRange(0, m_run->n);
        m_w.progress->setValue(0);
        m_a->show();
        m_b->show();
        m_c->show();
        m_producer = std::make_unique<Producer>(*m_run, m_w);
        m_checker = std::make_unique<Checker>(*m_run, m_w, m_producer.get());
        m_orderer = std::make_unique<Orderer>(*m_run, m_w, m_producer.get());
        // The producer starts first: wait() on a QThread that has not been started returns at
        // once, and with n = 1 the Orderer calls it straight away.
        m_producer->start();
        m_checker->start(QThread::LowPriority);
        m_orderer->start(QThread::LowPriority);
    }

    // Stops the run and waits for its workers. A worker blocked in a call to
    // this thread is served meanwhile, so that it can see the stop.
    void stopRun()
    {
        // No run was started, or the last one is already cleared away, so a repeated call does
        // nothing.
        if (!m_run)
            return;
        {
            // Set under the mutex, so that no worker can test the flag, miss the change and then
            // sleep through the wake-up.
            QMutexLocker locker(&m_run->stopMutex);
            m_run->stop = true;
            m_run->stopped.wakeAll();
        }
        for (QThread *worker :
             {static_cast<QThread *>(m_producer.get()), static_cast<QThread *>(m_checker.get()),
              static_cast<QThread *>(m_orderer.get())}) {
            // wait(10) gives up after 10 ms, and processEvents then carries out a call a worker is
            // blocked in. A plain wait() would deadlock here, each thread waiting for the other.
            // Workers that ended by themselves pass at once.
            while (!worker->wait(10))
                QCoreApplication::processEvents();
        }
        // The reverse of their creation: the Orderer and the Checker point to the producer, and
        // all three refer to the Run.
        m_orderer.reset();
        m_checker.reset();
        m_producer.reset();
        m_run.reset();
    }

    Windows m_w;
    QSpinBox *m_n;
    QSpinBox *m_t;
    QWidget *m_a;
    QWidget *m_b;
    QWidget *m_c;
    // Kept after a run ends by itself, until the next start, stop or close; while it is set, the
    // three workers exist too.
    std::unique_ptr<Run> m_run;
    std::unique_ptr<Producer> m_producer;
    std::unique_ptr<Checker> m_checker;
    std::unique_ptr<Orderer> m_orderer;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Declared after app and so destroyed before it: the destructor deletes widgets and may
    // process events, which both need the application object.
    ControlWindow window;
    window.showAll();
    return app.exec();
}
