#include "AppFixture.h"
#include "Palindrome.h"
#include "ThreePointOrder.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// Thousands of random presses on the real windows, from a printed seed: Start,
// Stop, Enter and Esc, the arrows of N and T, result windows closed, waits of
// random length. Every run is checked once it has ended or is about to be
// replaced: what the three lists show must fit the array as it was made.
//
// In the second row a thread of the test holds the array's lock while the
// producer is about to store the run's last element, for longer than the
// orderer takes to notice that the producer has reached it: the orderer must
// still wait for the store.
//
// THREADS_STRESS_SEED replays a seed; THREADS_STRESS_OPS sets the number of
// operations.
class tst_Stress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomOperations_data();
    void randomOperations();

private:
    // What the test knows of the latest run, from the presses it made.
    struct Run
    {
        int id = 0;
        uint32_t n = 0;
        bool stopAsked = false;
        bool checked = false;
        uint32_t maxT = 100;
    };

    enum class Op {
        Start,
        Stop,
        Enter,
        Esc,
        FocusStart,
        FocusStop,
        NUp,
        NDown,
        TUp,
        TDown,
        CloseResultWindow,
        Events,
        WaitForEnd,
    };

    QString Where() const;
    bool CheckRun(bool ended, QString &why);
    void BeforeStart();
    void AfterStart();
    bool WaitForRunEnd();
    void Perform(Op op);
    void HoldLastStores();

    std::mt19937 m_random;
    quint32 m_seed = 0;
    int m_ops = 0;
    int m_op = 0;
    Run m_run;
    int m_runs = 0;
    int m_finishedVerified = 0;
    int m_stoppedVerified = 0;
    QString m_failure;

    // For the thread that holds the lock before the last store: the latest
    // run, as AfterStart saw it.
    std::atomic<int> m_latestRun{0};
    std::atomic<uint32_t> m_latestN{0};
    std::atomic<bool> m_stopHolding{false};
    std::atomic<int> m_heldStores{0};
};

void tst_Stress::initTestCase()
{
    bool ok = false;
    m_seed = qEnvironmentVariable("THREADS_STRESS_SEED").toUInt(&ok);
    if (!ok)
        m_seed = std::random_device()();
    m_ops = qEnvironmentVariableIntValue("THREADS_STRESS_OPS", &ok);
    if (!ok || m_ops <= 0)
        m_ops = 3000;
    m_random.seed(m_seed);
    qInfo("stress: seed %u, %d operations (replay with THREADS_STRESS_SEED=%u)", m_seed, m_ops,
          m_seed);
}

QString tst_Stress::Where() const
{
    return QStringLiteral("seed %1, operation %2, run %3 (N = %4): ")
            .arg(m_seed)
            .arg(m_op)
            .arg(m_run.id)
            .arg(m_run.n);
}

namespace {

// The value of a verdict line "A[i] - Palindrom" or "A[i] - No" at position i,
// or -1 when the line is malformed.
int VerdictOf(const QString &line, int position)
{
    const QString prefix = QStringLiteral("A[%1] - ").arg(position);
    if (!line.startsWith(prefix))
        return -1;
    const QString verdict = line.mid(prefix.size());
    if (verdict == QLatin1String("Palindrom"))
        return 1;
    if (verdict == QLatin1String("No"))
        return 0;
    return -1;
}

// The values that position p of an array of n elements, as made in made, can
// hold at any moment while the orderer exchanges positions 0, M and n − 1:
// before the first exchange, between the two (for every tie the orderer may
// break either way), and after the second.
QList<int> PossibleValues(const QList<int> &made, int n, int p)
{
    const int M = MiddlePosition(uint32_t(n)), L = n - 1;
    if (p != 0 && p != M && p != L)
        return {made[p]};
    QList<int> values{made[p]};
    const int smallest = std::min({made[0], made[M], made[L]});
    for (int minIndex : {0, M, L}) {
        if (made[minIndex] != smallest)
            continue;
        QList<int> E = made;
        std::swap(E[0], E[minIndex]);
        values.append(E[p]);
        const int second = E[L] < E[M] ? L : M;
        std::swap(E[M], E[second]);
        values.append(E[p]);
    }
    return values;
}

} // namespace

// Checks what the windows show for the latest run. While the run still works
// (ended false) only the lists are looked at, since the workers may still be
// storing into the array; a run that ended without a stop request must be
// complete.
bool tst_Stress::CheckRun(bool ended, QString &why)
{
    const int n = int(m_run.n);
    const QStringList a = Form2->ListBoxA->Items()->ToStringList();
    const QStringList b = Form3->ListBoxB->Items()->ToStringList();
    const QStringList c = Form4->ListBox1->Items()->ToStringList();
    const QList<int> made = AppFixture::ValuesOf(Form2->ListBoxA);
    const QList<int> ordered = AppFixture::ValuesOf(Form4->ListBox1);
    const bool complete = ended && !m_run.stopAsked;

    if (made.size() != a.size())
        return why = QStringLiteral("malformed \"Thread A\" lines: ") + a.join(u'|'), false;
    if (a.size() > n || (complete && a.size() != n))
        return why = QStringLiteral("\"Thread A\" has %1 lines").arg(a.size()), false;
    for (int v : made) {
        if (v < -999 || v > 999)
            return why = QStringLiteral("value out of range: %1").arg(v), false;
    }
    if (b.size() > a.size() || (complete && b.size() != n))
        return why = QStringLiteral("\"Thread B\" has %1 lines, \"Thread A\" %2")
                             .arg(b.size())
                             .arg(a.size()),
               false;
    if (!c.isEmpty() && (ordered.size() != c.size() || c.size() != n || a.size() != n))
        return why = QStringLiteral("\"Thread C\" shows %1 lines: ").arg(c.size()) + c.join(u'|'),
               false;
    if (complete && c.size() != n)
        return why = QStringLiteral("\"Thread C\" is empty after a finished run"), false;
    if (Form1->ProgressBarThreads->Max() != n || Form1->ProgressBarThreads->Position() < a.size())
        return why = QStringLiteral("progress %1 of %2")
                             .arg(Form1->ProgressBarThreads->Position())
                             .arg(Form1->ProgressBarThreads->Max()),
               false;

    for (int i = 0; i < b.size(); ++i) {
        const int verdict = VerdictOf(b[i], i + 1);
        if (verdict < 0)
            return why = QStringLiteral("malformed \"Thread B\" line: ") + b[i], false;
        bool right = false;
        const QList<int> possible
                = a.size() == n ? PossibleValues(made, n, i) : QList<int>{made[i]};
        for (int v : possible)
            right = right || IsPalindrome(AbsoluteDigits(v)) == bool(verdict);
        if (!right)
            return why = QStringLiteral("wrong verdict \"%1\" for %2").arg(b[i]).arg(made[i]),
                   false;
    }

    if (!c.isEmpty()) {
        const int M = MiddlePosition(uint32_t(n)), L = n - 1;
        for (int i = 0; i < n; ++i) {
            if (i != 0 && i != M && i != L && ordered[i] != made[i])
                return why = QStringLiteral("\"Thread C\" changed position %1").arg(i + 1), false;
        }
        QList<int> three{made[0], made[M], made[L]};
        std::sort(three.begin(), three.end());
        if (n >= 3 && (ordered[0] != three[0] || ordered[M] != three[1] || ordered[L] != three[2]))
            return why = QStringLiteral("three points not ordered: ") + c.join(u'|'), false;
        if (n < 3 && (ordered[0] != three[0] || ordered[L] != three[2]))
            return why = QStringLiteral("three points not ordered: ") + c.join(u'|'), false;
        if (Form4->Labelmin->Caption() != QStringLiteral("минимальный - A[1]=%1").arg(ordered[0])
            || Form4->Labelaverage->Caption()
                    != QStringLiteral("средний - A[%1]=%2").arg(M + 1).arg(ordered[M])
            || Form4->Labelmax->Caption()
                    != QStringLiteral("максимальный - A[%1]=%2").arg(n).arg(ordered[L]))
            return why = QStringLiteral("labels: ") + Form4->Labelmin->Caption() + u'|'
                           + Form4->Labelaverage->Caption() + u'|' + Form4->Labelmax->Caption(),
                   false;
    }

    if (ended && a.size() == n) {
        // Nothing stores into the array any more: it must hold what "Thread C"
        // shows, or what "Thread A" shows if the orderer never ran.
        const QList<int> elements = AppFixture::ElementsOf();
        const QList<int> expected = c.isEmpty() ? made : ordered;
        if (elements != expected)
            return why = QStringLiteral("the array does not match the lists"), false;
        if (!m_run.stopAsked && Form1->Produced.load() != m_run.n)
            return why = QStringLiteral("Produced is %1").arg(Form1->Produced.load()), false;
    }
    return true;
}

void tst_Stress::BeforeStart()
{
    if (!m_run.id || m_run.checked)
        return;
    const bool ended = AppFixture::RunEnded();
    QString why;
    if (!CheckRun(ended, why) && m_failure.isEmpty())
        m_failure = Where() + why;
    if (ended && !m_run.stopAsked)
        ++m_finishedVerified;
    else
        ++m_stoppedVerified;
    m_run.checked = true;
}

void tst_Stress::AfterStart()
{
    m_run = Run();
    m_run.id = ++m_runs;
    m_run.n = Form1->RunN;
    m_run.maxT = Form1->T;
    m_latestN.store(m_run.n);
    m_latestRun.store(m_run.id);
    // Start has cleared the lists and made new workers; until the UI thread
    // serves them, no line can have come in, from this run or an earlier one.
    if (m_failure.isEmpty()
        && (m_run.n != Form1->N || Form1->ProgressBarThreads->Max() != int(m_run.n)
            || Form2->ListBoxA->Items()->Count() || Form3->ListBoxB->Items()->Count()
            || Form4->ListBox1->Items()->Count() || !Form2->Visible() || !Form3->Visible()
            || !Form4->Visible()))
        m_failure = Where() + QStringLiteral("Start left stale lines or hidden windows");
}

bool tst_Stress::WaitForRunEnd()
{
    // A run of N elements takes about (N + 1) × T; the bound is generous so
    // that only a hang trips it, even under a sanitizer.
    const int bound = 30000 + int(m_run.n + 2) * int(m_run.maxT) * 3;
    return QTest::qWaitFor(AppFixture::RunEnded, bound);
}

void tst_Stress::Perform(Op op)
{
    switch (op) {
    case Op::Start:
        BeforeStart();
        Form1->BitBtnStart->click();
        AfterStart();
        break;
    case Op::Enter:
        if (Form1->Widget()->focusWidget() == Form1->BitBtnStop) {
            QTest::keyClick(Form1->Widget(), Qt::Key_Return);
            m_run.stopAsked = true;
        } else {
            BeforeStart();
            QTest::keyClick(Form1->Widget(), Qt::Key_Return);
            AfterStart();
        }
        break;
    case Op::Stop:
        Form1->BitBtnStop->click();
        m_run.stopAsked = true;
        break;
    case Op::Esc:
        QTest::keyClick(Form1->Widget(), Qt::Key_Escape);
        m_run.stopAsked = true;
        break;
    case Op::FocusStart:
        Form1->BitBtnStart->setFocus();
        break;
    case Op::FocusStop:
        Form1->BitBtnStop->setFocus();
        break;
    case Op::NUp:
        if (Form1->UpDownN->Position() < 5)
            Form1->UpDownN->Press(TUDBtnType::btNext);
        break;
    case Op::NDown:
        Form1->UpDownN->Press(TUDBtnType::btPrev);
        break;
    case Op::TUp:
        if (Form1->UpDownT->Position() < 300)
            Form1->UpDownT->Press(TUDBtnType::btNext);
        m_run.maxT = std::max(m_run.maxT, Form1->T.load());
        break;
    case Op::TDown:
        Form1->UpDownT->Press(TUDBtnType::btPrev);
        break;
    case Op::CloseResultWindow: {
        TForm *forms[] = {Form2, Form3, Form4};
        forms[m_random() % 3]->Close();
        break;
    }
    case Op::Events:
        QTest::qWait(int(m_random() % 25));
        break;
    case Op::WaitForEnd:
        if (!WaitForRunEnd() && m_failure.isEmpty())
            m_failure = Where() + QStringLiteral("the run did not end");
        BeforeStart();
        // Every worker of an ended run has freed itself.
        if (AppFixture::RunEnded() && platform_testing::LiveWorkerObjects() != 0
            && m_failure.isEmpty())
            m_failure = Where()
                    + QStringLiteral("%1 worker objects left once the run has ended")
                              .arg(platform_testing::LiveWorkerObjects());
#ifdef __SANITIZE_ADDRESS__
        // The ended workers and the arrays of earlier runs must be gone by
        // now: nothing can reach them any more.
        if (m_run.id % 10 == 0 && __lsan_do_recoverable_leak_check() && m_failure.isEmpty())
            m_failure = Where() + QStringLiteral("leaks once the run has ended (see above)");
#endif
        break;
    }
}

// Runs on a thread of its own. Once per run, when the producer has listed the
// element before the last and pauses, takes the array's lock, keeps it until
// the producer has reached the last element and then a further two pauses of
// T: the orderer sees the producer there within one pause, while the store
// waits for the lock.
void tst_Stress::HoldLastStores()
{
    using namespace std::chrono;
    TLock &lock = *Form1->ArrayLock;
    int held = 0;
    while (!m_stopHolding.load()) {
        const int run = m_latestRun.load();
        const uint32_t n = m_latestN.load();
        if (run != held && n >= 2 && Form1->Listed.load() + 1 == n
            && Form1->Produced.load() + 2 == n) {
            held = run;
            TLockGuard guard(lock);
            const auto stillThisRun = [&] {
                return !m_stopHolding.load() && m_latestRun.load() == run;
            };
            auto deadline = steady_clock::now() + milliseconds(2 * Form1->T.load() + 300);
            while (stillThisRun() && Form1->Produced.load() + 1 < n
                   && steady_clock::now() < deadline)
                std::this_thread::sleep_for(milliseconds(1));
            if (Form1->Produced.load() + 1 == n)
                ++m_heldStores;
            deadline = steady_clock::now() + milliseconds(2 * Form1->T.load() + 20);
            while (stillThisRun() && steady_clock::now() < deadline)
                std::this_thread::sleep_for(milliseconds(1));
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

void tst_Stress::randomOperations_data()
{
    QTest::addColumn<bool>("slowLastStore");
    QTest::addColumn<int>("share"); // of the operations, in per cent
    QTest::newRow("random presses") << false << 100;
    QTest::newRow("producer slow to store the last element") << true << 20;
}

void tst_Stress::randomOperations()
{
    QFETCH(bool, slowLastStore);
    QFETCH(int, share);
    m_random.seed(m_seed);
    m_op = m_runs = m_finishedVerified = m_stoppedVerified = 0;
    m_run = Run();
    m_failure.clear();
    m_heldStores = 0;
    const int ops = std::max(1, m_ops * share / 100);

    AppFixture fixture;
    m_stopHolding = false;
    std::thread holder;
    if (slowLastStore)
        holder = std::thread([this] { HoldLastStores(); });
    const auto stopHolding = qScopeGuard([&] {
        m_stopHolding = true;
        if (holder.joinable())
            holder.join();
    });
    Form1->Show();
    AppFixture::SetUpDown(Form1->UpDownN, 1 + int(m_random() % 5));

    // Relative weights: many quick presses and short waits, and a wait for the
    // end of the run often enough that a good share of the runs finish.
    const std::pair<Op, int> weights[] = {
            {Op::Start, 7},
            {Op::Stop, 3},
            {Op::Enter, 5},
            {Op::Esc, 2},
            {Op::FocusStart, 3},
            {Op::FocusStop, 2},
            {Op::NUp, 4},
            {Op::NDown, 4},
            {Op::TUp, 2},
            {Op::TDown, 4},
            {Op::CloseResultWindow, 3},
            {Op::Events, 30},
            {Op::WaitForEnd, 10},
    };
    int total = 0;
    for (const auto &w : weights)
        total += w.second;

    for (m_op = 1; m_op <= ops && m_failure.isEmpty(); ++m_op) {
        int pick = int(m_random() % unsigned(total));
        Op op = Op::Events;
        for (const auto &w : weights) {
            if (pick < w.second) {
                op = w.first;
                break;
            }
            pick -= w.second;
        }
        Perform(op);
    }
    --m_op;
    if (m_failure.isEmpty())
        Perform(Op::WaitForEnd);

    qInfo("stress: seed %u: %d operations, %d runs started, %d finished runs verified, %d "
          "stopped or replaced runs verified, %d last stores held back",
          m_seed, m_op, m_runs, m_finishedVerified, m_stoppedVerified, m_heldStores.load());
    QVERIFY2(m_failure.isEmpty(), qPrintable(m_failure));
    QVERIFY2(fixture.errors.isEmpty(), qPrintable(Where() + fixture.errors.join(u'|')));
}

QTEST_MAIN(tst_Stress)
#include "tst_stress.moc"
