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
    new QPushButton(QStringLiteral("Button"), m_first);
    m_second = new QWidget;
    m_second->setObjectName(QStringLiteral("second"));
    m_second->setGeometry(300, 0, 200, 100);
}

void tst_Announcer::cleanup()
{
    delete m_first;
    delete m_second;
    platform_detail::SetAccessibleObserver(nullptr);
}

// Each step is "time kind text": kind R offers a result, L a line (Ln a line
// with n more of its stream to come), E the stream's last line, S a setting,
// N a notice; K is a key pressed in the window and D drops what waits (the
// window lost the focus). Each announcement is "time text", the time it is
// said at when its owner takes it as soon as it is due. "l1" takes 1050 ms
// to say, "min" 1125, "A[1] = 5" 4575, "N = 13" 1800.
void tst_Announcer::pacing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("the first at once, the next once it is spoken")
            << QStringList{"0 L l1", "100 L l2"} << QStringList{"0 l1", "1050 l2"};
    QTest::newRow("the newest of those waiting")
            << QStringList{"0 L l1", "300 L l2", "600 L l3", "900 L l4", "1200 L l5"}
            << QStringList{"0 l1", "1050 l4", "2100 l5"};
    QTest::newRow("after a quiet spell at once again")
            << QStringList{"0 L l1", "3000 L l2"} << QStringList{"0 l1", "3000 l2"};
    QTest::newRow("the speaking time counts brackets, equals and minus as words")
            << QStringList{"0 L A[1] = -5", "100 L l2"} << QStringList{"0 A[1] = -5", "5100 l2"};
    QTest::newRow("a result first; the lines that came with it are not said")
            << QStringList{"0 L l1", "500 L l2", "500 R min", "500 L l3", "2500 L l4"}
            << QStringList{"0 l1", "1050 min", "2500 l4"};
    QTest::newRow("a newer result replaces the waiting one")
            << QStringList{"0 R first", "100 R second", "200 R third"}
            << QStringList{"0 first", "1275 third"};
    QTest::newRow("the last line is not replaced, and not kept behind a long line")
            << QStringList{"0 L3 A[1] = 5", "1000 L2 A[2] = 5", "2000 L1 A[3] = 5",
                           "3000 E A[4] = 5", "3000 L l5"}
            << QStringList{"0 A[1] = 5", "4575 A[4] = 5", "9150 l5"};
    QTest::newRow("a line held for the last is said when the last is late")
            << QStringList{"0 L5 A[1] = 5", "1000 L5 A[2] = 5"}
            << QStringList{"0 A[1] = 5", "7500 A[2] = 5"};
    QTest::newRow("a held key is heard at the value it settles on, not behind a line")
            << QStringList{"0 L l1", "100 S N = 11", "140 S N = 12", "180 S N = 13", "200 L l2"}
            << QStringList{"0 l1", "430 N = 13", "2230 l2"};
    QTest::newRow("a notice at once; what waited before it is not said")
            << QStringList{"0 L l1", "100 L l2", "200 N stop"} << QStringList{"0 l1", "200 stop"};
    QTest::newRow("after a key the reader's answer goes first")
            << QStringList{"0 L l1", "100 K", "200 L l2"} << QStringList{"0 l1", "2100 l2"};
    QTest::newRow("what waits is dropped with the focus")
            << QStringList{"0 L l1", "300 L l2", "500 D", "3000 L l3"}
            << QStringList{"0 l1", "3000 l3"};
    QTest::newRow("a drop keeps what is being said")
            << QStringList{"0 L l1", "100 D", "400 R min"} << QStringList{"0 l1", "1050 min"};
}

void tst_Announcer::pacing()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, said);
    AnnouncementPacer pacer;
    QStringList heard;
    // Takes everything that falls due before until, each at its due time.
    const auto sayDue = [&](qint64 until) {
        for (qint64 due = pacer.Due(); due >= 0 && due < until; due = pacer.Due()) {
            QVERIFY(pacer.Take(due - 1).isEmpty());
            heard << QStringLiteral("%1 %2").arg(due).arg(pacer.Take(due));
        }
    };
    for (const QString &step : std::as_const(steps)) {
        const QString at = step.section(QLatin1Char(' '), 0, 0);
        const QString kind = step.section(QLatin1Char(' '), 1, 1);
        const QString text = step.section(QLatin1Char(' '), 2);
        sayDue(at.toLongLong());
        if (kind == QLatin1String("D")) {
            pacer.Drop();
            QVERIFY(!pacer.Waiting());
            QCOMPARE(pacer.Due(), -1);
        } else if (kind == QLatin1String("K")) {
            pacer.UserActed(at.toLongLong());
        } else {
            static const QHash<QChar, Announcement> kinds{
                    {u'R', Announcement::Result}, {u'L', Announcement::Line},
                    {u'E', Announcement::Last},   {u'S', Announcement::Setting},
                    {u'N', Announcement::Notice},
            };
            const int remaining = kind.size() > 1 ? kind.mid(1).toInt() : -1;
            pacer.Offer(at.toLongLong(), kinds.value(kind[0]), text, remaining);
            QVERIFY(pacer.Waiting());
        }
    }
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
    QVERIFY(!m_first->findChild<Announcer *>());
    platform_detail::Announce(button, Announcement::Line, QStringLiteral("A[1] = 5"));
    Announcer *announcer = m_first->findChild<Announcer *>();
    QVERIFY(announcer);
    QCOMPARE(Announcer::Of(m_first), announcer);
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
    QVERIFY(m_first->childAt(announcer->geometry().center()) != announcer);
    // Tab passes it by.
    QTest::keyClick(button, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
}

void tst_Announcer::nothingForAnInactiveWindowOrWithoutListener()
{
    QVERIFY(ShowActive(m_first));
    m_second->show();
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
    announcer->Say(Announcement::Line, QStringLiteral("A[2] = 6"));
    QVERIFY(announcer->Waiting());
    QVERIFY(ShowActive(m_second));
    QVERIFY(!announcer->Waiting());
    QCOMPARE(announcer->Said(), QStringLiteral("A[1] = 5"));
    // Back in the window: what comes next is heard; what was dropped is not.
    QVERIFY(ShowActive(m_first));
    announcer->Say(Announcement::Line, QStringLiteral("A[3] = 7"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 2, 5000);
    QCOMPARE(announced.last().first().toString(), QStringLiteral("A[3] = 7"));
}

QTEST_MAIN(tst_Announcer)
#include "tst_announcer.moc"
