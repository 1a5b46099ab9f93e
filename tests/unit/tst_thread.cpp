#include "Exception.h"
#include "SyncHub.h"
#include "TestWarnings.h"
#include "Thread.h"

#include <QtTest>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A worker whose body is a function given by the test.
class Worker : public TThread
{
public:
    explicit Worker(std::function<void(Worker &)> body, bool freeOnTerminate = true,
                    bool stopFirst = false)
        : m_body(std::move(body))
    {
        FreeOnTerminate = freeOnTerminate;
        if (stopFirst)
            Terminate();
    }

    using TThread::Pause;
    using TThread::Synchronize;

protected:
    void Execute() override { m_body(*this); }

private:
    std::function<void(Worker &)> m_body;
};

// Waits, without serving the event loop, until n calls are queued for the UI thread.
bool WaitPending(size_t n)
{
    for (int i = 0; i < 5000; ++i) {
        if (platform_detail::SyncHub::Instance().Pending() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// When exitWaitsForWorkers' child called exit(). TellExitWait is an exit
// handler the child registers before its first worker starts: it runs after
// the layer's handler that waits for the workers, and tells how long that took.
std::chrono::steady_clock::time_point exitCalled;

void TellExitWait()
{
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - exitCalled);
    const QByteArray line = "waited " + QByteArray::number(qint64(waited.count())) + " ms\n";
    (void)!write(STDOUT_FILENO, line.constData(), size_t(line.size()));
}

} // namespace

class tst_Thread : public QObject
{
    Q_OBJECT

private slots:
    void init() { FailOnUnexpectedWarnings(); }

    void synchronizeRunsInQueueOrderOnUiThread();
    void synchronizeBlocksUntilRun();
    void synchronizePassesExceptionBack();
    void synchronizeOnUiThreadRunsDirectly();
    void stopBeforeBodyBeginsSkipsBody();
    void terminateCutsPauseShort();
    void weakHandleOutlivesWorker();
    void escapingExceptionEndsWorkerQuietly();
    void lowerPriorityIsNextNiceLevel();
    void waitForOnUiThreadServesCalls();
    void ownerDeletesWorkerWithoutFreeOnTerminate();
    void refusedCreationThrows();
    void callQueuedDuringADrainIsServedByIt();
    void exitWaitsForWorkers_data();
    void exitWaitsForWorkers();
};

void tst_Thread::synchronizeRunsInQueueOrderOnUiThread()
{
    std::vector<int> order;
    std::vector<bool> onUi;
    TThreadRef workers[3];
    for (int i = 0; i < 3; ++i) {
        workers[i] = TThread::Create<Worker>([&, i](Worker &w) {
            w.Synchronize([&, i] {
                order.push_back(i);
                onUi.push_back(QThread::currentThread() == qApp->thread());
            });
        });
        QVERIFY(WaitPending(size_t(i) + 1));
    }
    TThreadRef::WaitFor({workers[0], workers[1], workers[2]});
    QCOMPARE(order, (std::vector<int>{0, 1, 2}));
    QCOMPARE(onUi, (std::vector<bool>{true, true, true}));
}

void tst_Thread::synchronizeBlocksUntilRun()
{
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> ranBeforeReturn{false};
    TThreadRef worker = TThread::Create<Worker>([&](Worker &w) {
        w.Synchronize([&] { ran = true; });
        ranBeforeReturn = ran.load();
        returned = true;
    });
    QVERIFY(WaitPending(1));
    QVERIFY(!returned);
    QTRY_VERIFY_WITH_TIMEOUT(worker.Finished(), 5000);
    QVERIFY(ranBeforeReturn);
}

void tst_Thread::synchronizePassesExceptionBack()
{
    QString caught;
    TThreadRef worker = TThread::Create<Worker>([&](Worker &w) {
        try {
            w.Synchronize([] { throw Exception(QStringLiteral("boom")); });
        } catch (const Exception &e) {
            caught = e.Message();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(worker.Finished(), 5000);
    QCOMPARE(caught, QStringLiteral("boom"));
    QVERIFY(!worker.FatalException());
}

void tst_Thread::synchronizeOnUiThreadRunsDirectly()
{
    std::atomic<Worker *> raw{nullptr};
    TThreadRef worker = TThread::Create<Worker>(
            [&](Worker &w) {
                raw = &w;
                w.Pause(60000);
            },
            false);
    QTRY_VERIFY_WITH_TIMEOUT(raw != nullptr, 5000);
    bool ran = false;
    raw.load()->Synchronize([&] { ran = true; });
    QVERIFY(ran);
    worker.Terminate();
    worker.WaitFor();
    delete raw.load();
}

void tst_Thread::stopBeforeBodyBeginsSkipsBody()
{
    std::atomic<bool> bodyRan{false};
    TThreadRef worker = TThread::Create<Worker>([&](Worker &) { bodyRan = true; }, true, true);
    QTRY_VERIFY_WITH_TIMEOUT(worker.Finished(), 5000);
    QVERIFY(!bodyRan);
}

void tst_Thread::terminateCutsPauseShort()
{
    std::atomic<bool> pausing{false};
    std::atomic<bool> stopSeen{false};
    TThreadRef worker = TThread::Create<Worker>([&](Worker &w) {
        pausing = true;
        w.Pause(60000);
        stopSeen = w.Terminated();
    });
    QTRY_VERIFY_WITH_TIMEOUT(pausing, 5000);
    worker.Terminate();
    // Well inside the minute the pause would last.
    QTRY_VERIFY_WITH_TIMEOUT(worker.Finished(), 5000);
    QVERIFY(stopSeen);
}

void tst_Thread::weakHandleOutlivesWorker()
{
    TThreadRef worker = TThread::Create<Worker>([](Worker &) {});
    QTRY_VERIFY_WITH_TIMEOUT(worker.Finished(), 5000);
    // The worker has freed itself; the handle must stay harmless.
    worker.Terminate();
    worker.SetPriority(TThreadPriority::tpLower);
    worker.WaitFor();
    QVERIFY(worker.Finished());
    TThreadRef null;
    null.Terminate();
    QVERIFY(null.Finished());
}

void tst_Thread::escapingExceptionEndsWorkerQuietly()
{
    TThreadRef worker = TThread::Create<Worker>([](Worker &) { throw std::runtime_error("lost"); });
    QTRY_VERIFY_WITH_TIMEOUT(worker.Finished(), 5000);
    QVERIFY(worker.FatalException());
}

void tst_Thread::lowerPriorityIsNextNiceLevel()
{
    std::atomic<pid_t> tid{0};
    TThreadRef worker = TThread::Create<Worker>([&](Worker &w) {
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        w.Pause(60000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(tid != 0, 5000);
    const int base = getpriority(PRIO_PROCESS, 0);
    QCOMPARE(getpriority(PRIO_PROCESS, static_cast<id_t>(tid.load())), base);
    worker.SetPriority(TThreadPriority::tpLower);
    QCOMPARE(worker.Priority(), TThreadPriority::tpLower);
    QCOMPARE(getpriority(PRIO_PROCESS, static_cast<id_t>(tid.load())), qMin(base + 1, 19));
    worker.Terminate();
    worker.WaitFor();
}

void tst_Thread::waitForOnUiThreadServesCalls()
{
    int calls = 0;
    TThreadRef worker = TThread::Create<Worker>([&](Worker &w) {
        for (int i = 0; i < 100; ++i)
            w.Synchronize([&] { ++calls; });
    });
    worker.WaitFor(); // would never return if the calls were not served
    QCOMPARE(calls, 100);
}

void tst_Thread::ownerDeletesWorkerWithoutFreeOnTerminate()
{
    std::atomic<Worker *> raw{nullptr};
    TThreadRef worker = TThread::Create<Worker>(
            [&](Worker &w) {
                raw = &w;
                while (!w.Terminated())
                    w.Pause(60000);
            },
            false);
    QTRY_VERIFY_WITH_TIMEOUT(raw != nullptr, 5000);
    worker.Terminate();
    worker.WaitFor();
    // The body has ended; the object stays until its owner deletes it.
    QVERIFY(raw.load()->Terminated());
    delete raw.load();
}

void tst_Thread::refusedCreationThrows()
{
    platform_testing::FailThreadCreation(2);
    std::atomic<int> bodies{0};
    TThreadRef first = TThread::Create<Worker>([&](Worker &) { ++bodies; });
    QString message;
    try {
        TThread::Create<Worker>([&](Worker &) { ++bodies; });
    } catch (const EThread &e) {
        message = e.Message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("Thread creation error: ")), qPrintable(message));
    QVERIFY(message.size() > 23);
    TThreadRef third = TThread::Create<Worker>([&](Worker &) { ++bodies; });
    TThreadRef::WaitFor({first, third});
    QCOMPARE(bodies.load(), 2);
}

// A call queued while the UI thread runs another is served by the same
// drain, after it, and posts no wake-up of its own.
void tst_Thread::callQueuedDuringADrainIsServedByIt()
{
    QCoreApplication::processEvents();
    // Counted where the hub posts them: an event filter on the UI thread
    // would read the posted event, which Qt hands over unseen by the race
    // detector.
    const size_t wakeUpsBefore = platform_detail::SyncHub::Instance().WakeUpsPosted();
    std::vector<int> order;
    bool secondQueued = false;
    bool secondMade = false;
    TThreadRef second;
    TThreadRef first = TThread::Create<Worker>([&](Worker &w) {
        w.Synchronize([&] {
            order.push_back(1);
            second = TThread::Create<Worker>(
                    [&](Worker &w2) { w2.Synchronize([&] { order.push_back(2); }); });
            secondMade = true;
            secondQueued = WaitPending(1);
        });
    });
    QTRY_VERIFY_WITH_TIMEOUT(first.Finished() && secondMade && second.Finished(), 5000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(secondQueued);
    QCOMPARE(order, (std::vector<int>{1, 2}));
    QCOMPARE(platform_detail::SyncHub::Instance().WakeUpsPosted() - wakeUpsBefore, size_t(1));
}

void tst_Thread::exitWaitsForWorkers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("output");
    // A worker cut short in a pause, which takes a moment more to end.
    QTest::newRow("paused") << 0 << QByteArray("ended\n");
    // A worker that waits for the UI thread: its call is refused.
    QTest::newRow("synchronizing") << 0 << QByteArray("refused\n");
    // A worker that never looks at its stop request: the exit ends at once
    // after the bound.
    QTest::newRow("stuck") << 1 << QByteArray();
}

// exit() on the UI thread stops the workers and waits for their bodies to
// end before the process goes; one that does not end in time ends it. Run in
// a child process, this test's own row with CHILD_ENV set.
void tst_Thread::exitWaitsForWorkers()
{
    QFETCH(int, code);
    QFETCH(QByteArray, output);
    static const char *const CHILD_ENV = "TST_THREAD_EXIT_CHILD";
    const QByteArray row = QTest::currentDataTag();
    if (qEnvironmentVariableIsSet(CHILD_ENV)) {
        std::atexit(TellExitWait);
        std::atomic<bool> begun{false};
        TThread::Create<Worker>([&begun, row](Worker &w) {
            begun = true;
            if (row == "paused") {
                w.Pause(60000);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                (void)!write(STDOUT_FILENO, "ended\n", 6);
            } else if (row == "synchronizing") {
                try {
                    w.Synchronize([] {});
                } catch (const Exception &) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    (void)!write(STDOUT_FILENO, "refused\n", 8);
                }
            } else {
                std::this_thread::sleep_for(std::chrono::seconds(30));
            }
        });
        // Without serving the event loop, which would run the call.
        for (int i = 0; i < 5000 && !begun; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(begun);
        if (row == "synchronizing")
            QVERIFY(WaitPending(1));
        (void)!write(STDOUT_FILENO, "exiting\n", 8);
        exitCalled = std::chrono::steady_clock::now();
        std::exit(0);
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CHILD_ENV), QStringLiteral("1"));
    // The child leaves by exit(), its application unfinished on the stack.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    child.setProcessEnvironment(env);
    QElapsedTimer took;
    took.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-silent"),
                 QStringLiteral("exitWaitsForWorkers:") + QString::fromLatin1(row)});
    QVERIFY(child.waitForFinished(20000));
    QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), code);
    if (code == 0) {
        // The exit went on when the worker ended (some 300 ms after its
        // stop), not at the 3 s bound of its wait.
        const qsizetype at = out.lastIndexOf("waited ");
        QVERIFY2(at >= 0, out.constData());
        const QByteArray waited = out.mid(at);
        QVERIFY2(waited.mid(7).split(' ').value(0).toInt() < 2000, waited.constData());
        out.truncate(at);
    }
    // What the worker wrote after the exit began, and nothing after it.
    QVERIFY2(out.endsWith("exiting\n" + output), out.constData());
    QCOMPARE(err.contains("a worker thread did not stop"), code != 0);
    if (code != 0)
        QVERIFY2(took.elapsed() < 15000, QByteArray::number(took.elapsed()).constData());
}

QTEST_MAIN(tst_Thread)
#include "tst_thread.moc"
