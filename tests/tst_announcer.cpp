/*
 * Checks how announcements for assistive technology are spaced in time and how a window speaks
 * them. The pacer is tested alone, with each time passed in as a number, so those rows need
 * neither clock nor window. The announcer is tested in real windows, where a test waits on the
 * event loop for its signal. Both windows and the listening observer are set up afresh before each
 * test or data row and taken down after it, and a test that expects speech must first make its
 * window active.
 */
#include "AccessibleFactory.h"
#include "AnnouncementPacer.h"
#include "Announcer.h"
#include "TestWarnings.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <limits>

using platform_detail::Announcement;
using platform_detail::AnnouncementPacer;
using platform_detail::Announcer;

namespace {

// Shows window and makes it the active one; false if it did not become active.
bool ShowActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    // Activation is granted by the window system some time after the request, so this runs the
    // event loop until it comes or the wait times out.
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class tst_Announcer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pacing_data();
    void pacing();
    void speaksAsANotificationWithoutTakingFocus();
    void nothingForAnInactiveWindowOrWithoutListener();
    void waitingDroppedWhenTheWindowIsLeft();

private:
    // Neither window has a parent, so init() creates them and cleanup() must delete them.
    QWidget *m_first = nullptr;
    QWidget *m_second = nullptr;
};

void tst_Announcer::init()
{
    FailOnUnexpectedWarnings();
    // Someone listens, as a screen reader would.
    platform_detail::SetAccessibleObserver([](QAccessibleEvent *) {});
    m_first = new QWidget;
    m_first->setObjectName(QStringLiteral("first"));
    m_first->resize(200, 100);
    // The only tab stop in this window, which the Tab check in
    // speaksAsANotificationWithoutTakingFocus() relies on; the parent deletes it.
    new QPushButton(QStringLiteral("Button"), m_first);
    m_second = new QWidget;
    m_second->setObjectName(QStringLiteral("second"));
    m_second->setGeometry(300, 0, 200, 100);
}

void tst_Announcer::cleanup()
{
    delete m_first;
    delete m_second;
    // The observer is process-wide and would otherwise outlast the test.
    platform_detail::SetAccessibleObserver(nullptr);
}

// Each step is "time kind text": kind R offers a result, L a line, and D drops
// what waits (the window lost the focus). Each announcement is "time text",
// the time it is said at when its owner takes it as soon as it is due.
void tst_Announcer::pacing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("the first at once") << QStringList{"0 L A[1]"} << QStringList{"0 A[1]"};
    // A[1] at 0 makes 1000 the next free time; A[2], A[3] and A[4] replace one another until then.
    // A[5] and A[6] do the same for 2000.
    QTest::newRow("one a second, the newest of those waiting")
            << QStringList{"0 L A[1]",   "300 L A[2]",  "600 L A[3]",
                           "900 L A[4]", "1200 L A[5]", "1500 L A[6]"}
            << QStringList{"0 A[1]", "1000 A[4]", "2000 A[6]"};
    QTest::newRow("after a quiet second at once again")
            << QStringList{"0 L A[1]", "1000 L A[2]", "3500 L A[3]"}
            << QStringList{"0 A[1]", "1000 A[2]", "3500 A[3]"};
    // A result and a line can wait side by side: A[2] replaces A[1] as the waiting line, min goes
    // first at 0, and A[2] follows a second later.
    QTest::newRow("a result before the lines of the same moment")
            << QStringList{"0 L A[1]", "0 R min", "0 L A[2]"} << QStringList{"0 min", "1000 A[2]"};
    QTest::newRow("a waiting result is not replaced by a line")
            << QStringList{"0 L A[1]", "200 R min", "400 L A[2]", "600 L A[3]"}
            << QStringList{"0 A[1]", "1000 min", "2000 A[3]"};
    QTest::newRow("a newer result replaces the waiting one")
            << QStringList{"0 R first", "100 R second", "200 R third"}
            << QStringList{"0 first", "1000 third"};
    // A[2] would have been said at 1000 but is gone by then; A[3] comes more than a second after
    // A[1], so it is said at once.
    QTest::newRow("what waits is dropped with the focus")
            << QStringList{"0 L A[1]", "300 L A[2]", "500 D", "1500 L A[3]"}
            << QStringList{"0 A[1]", "1500 A[3]"};
    // The drop finds nothing waiting and must not reset the spacing: min, offered at 400, still
    // waits for 1000.
    QTest::newRow("a drop keeps the second after the last one said")
            << QStringList{"0 L A[1]", "100 D", "400 R min"} << QStringList{"0 A[1]", "1000 min"};
}

void tst_Announcer::pacing()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, said);
    AnnouncementPacer pacer;
    QStringList heard;
    // Takes everything that falls due before until, each at its due time.
    const auto sayDue = [&](qint64 until) {
        // The bound is strict, so what is due exactly at a step's time stays until that step has
        // been made. The row with three steps at 0 depends on it: otherwise A[1] would be said
        // before min is offered.
        for (qint64 due = pacer.Due(); due >= 0 && due < until; due = pacer.Due()) {
            // Asking a millisecond early must give nothing and also leave the announcement in
            // place for the next call.
            QVERIFY(pacer.Take(due - 1).isEmpty());
            heard << QStringLiteral("%1 %2").arg(due).arg(pacer.Take(due));
        }
    };
    for (const QString &step : std::as_const(steps)) {
        // Splitting at every space means a row's text can hold none; a D step has no third part.
        const QStringList parts = step.split(QLatin1Char(' '));
        const qint64 at = parts[0].toLongLong();
        sayDue(at);
        if (parts[1] == QLatin1String("D")) {
            pacer.Drop();
            QVERIFY(!pacer.Waiting());
            // -1 stands for nothing due, which is also what ends the loop in sayDue.
            QCOMPARE(pacer.Due(), -1);
        } else {
            pacer.Offer(at,
                        parts[1] == QLatin1String("R") ? Announcement::Result : Announcement::Line,
                        parts[2]);
            QVERIFY(pacer.Waiting());
        }
    }
    // No step follows, so this takes whatever still waits, however late it is due.
    sayDue(std::numeric_limits<qint64>::max());
    QCOMPARE(heard, said);
    QVERIFY(!pacer.Waiting());
}

// The announcer is a child of the window that nobody sees, clicks or tabs to;
// assistive technology sees a notification named by the text, showing.
void tst_Announcer::speaksAsANotificationWithoutTakingFocus()
{
    QVERIFY(ShowActive(m_first));
    QWidget *button = m_first->findChild<QPushButton *>();
    button->setFocus();
    // The announcer is made only when first needed.
    QVERIFY(!m_first->findChild<Announcer *>());
    platform_detail::Announce(button, Announcement::Line, QStringLiteral("A[1] = 5"));
    Announcer *announcer = m_first->findChild<Announcer *>();
    QVERIFY(announcer);
    QCOMPARE(Announcer::Of(m_first), announcer);
    // The spy is attached after the call and must still count one signal, so the text has to be
    // announced later, from the event loop, not inside Announce().
    QSignalSpy announced(announcer, &Announcer::Announced);
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, 5000);
    QCOMPARE(announced.first().first().toString(), QStringLiteral("A[1] = 5"));

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Notification);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("A[1] = 5"));
    QVERIFY(!iface->state().invisible);
    QVERIFY(!iface->state().focusable);
    QCOMPARE(QAccessible::queryAccessibleInterface(m_first)->indexOfChild(iface) >= 0, true);
    QVERIFY(announcer->isVisible());
    QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
    QVERIFY(announcer->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(QApplication::focusWidget(), button);
    QVERIFY(m_first->isActiveWindow());
    // childAt() passes over widgets that are transparent for mouse events, so a click here reaches
    // what lies beneath.
    QVERIFY(m_first->childAt(announcer->geometry().center()) != announcer);
    // Tab passes it by.
    QTest::keyClick(button, Qt::Key_Tab);
    // With no other tab stop, the focus comes round to the button again.
    QCOMPARE(QApplication::focusWidget(), button);
}

void tst_Announcer::nothingForAnInactiveWindowOrWithoutListener()
{
    QVERIFY(ShowActive(m_first));
    m_second->show();
    // The second window is shown but never activated, so even a result makes no announcer there.
    platform_detail::Announce(m_second, Announcement::Result, QStringLiteral("min"));
    QVERIFY(!m_second->findChild<Announcer *>());
    // Nobody listens (no screen reader on the offscreen platform).
    platform_detail::SetAccessibleObserver(nullptr);
    QVERIFY(!QAccessible::isActive());
    platform_detail::Announce(m_first, Announcement::Result, QStringLiteral("min"));
    QVERIFY(!m_first->findChild<Announcer *>());
    // An announcer made earlier stays silent too.
    platform_detail::SetAccessibleObserver([](QAccessibleEvent *) {});
    Announcer *announcer = Announcer::Of(m_first);
    platform_detail::SetAccessibleObserver(nullptr);
    // Say() has to check for a listener itself, since this call does not go through Announce();
    // the text must not be kept for later either.
    announcer->Say(Announcement::Line, QStringLiteral("A[1] = 5"));
    QVERIFY(!announcer->Waiting());
    QVERIFY(announcer->Said().isEmpty());
}

void tst_Announcer::waitingDroppedWhenTheWindowIsLeft()
{
    QVERIFY(ShowActive(m_first));
    Announcer *announcer = Announcer::Of(m_first);
    QSignalSpy announced(announcer, &Announcer::Announced);
    announcer->Say(Announcement::Line, QStringLiteral("A[1] = 5"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, 5000);
    // Comes within a second of A[1], so it has to wait, which gives the change of window something
    // to drop.
    announcer->Say(Announcement::Line, QStringLiteral("A[2] = 6"));
    QVERIFY(announcer->Waiting());
    QVERIFY(ShowActive(m_second));
    QVERIFY(!announcer->Waiting());
    // Dropping clears only what waits; the text last said remains.
    QCOMPARE(announcer->Said(), QStringLiteral("A[1] = 5"));
    // Back in the window: what comes next is heard; what was dropped is not.
    QVERIFY(ShowActive(m_first));
    announcer->Say(Announcement::Line, QStringLiteral("A[3] = 7"));
    // The count of two is A[1] and A[3]; had A[2] survived, it would have been the second.
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 2, 5000);
    QCOMPARE(announced.last().first().toString(), QStringLiteral("A[3] = 7"));
}

QTEST_MAIN(tst_Announcer)
#include "tst_announcer.moc"
