#include "ActivationQueue.h"

#include <QtTest>

#include <memory>

using platform_detail::ActivationQueue;

// The activations a program asks for: of the windows asked for in one pass of
// the event loop only the last is activated, once; a later pass waits for it.
class tst_ActivationQueue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lastOfABatchOnly_data();
    void lastOfABatchOnly();
    void laterBatchWaitsItsTurn();
    void refusedWindowHoldsNoOneUp();

private:
    // A shown top-level window named name.
    QWidget *Window(const QString &name);
    // The names of the windows activated since init, in order.
    QStringList m_activated;
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

QWidget *tst_ActivationQueue::Window(const QString &name)
{
    m_windows.push_back(std::make_unique<QWidget>());
    QWidget *window = m_windows.back().get();
    window->setObjectName(name);
    window->setWindowTitle(name);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->resize(100, 50);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("%s not exposed", qPrintable(name));
    return window;
}

void tst_ActivationQueue::init()
{
    m_activated.clear();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (focused)
            m_activated.append(focused->title());
    });
}

void tst_ActivationQueue::cleanup()
{
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, nullptr);
    m_windows.clear();
    // The queue is left empty for the next function.
    QTest::qWait(ActivationQueue::Instance()->Bound() + 50);
}

void tst_ActivationQueue::lastOfABatchOnly_data()
{
    // Windows asked for, by name; "-" hides the next one before its turn, "x"
    // deletes it.
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("activated");
    QTest::newRow("three at once") << QStringList{"a", "b", "c"} << QStringList{"c"};
    QTest::newRow("asked again moves to the end")
            << QStringList{"a", "b", "c", "b"} << QStringList{"b"};
    QTest::newRow("hidden before its turn") << QStringList{"a", "-b", "c"} << QStringList{"c"};
    QTest::newRow("the last hidden") << QStringList{"a", "b", "-c"} << QStringList{"b"};
    QTest::newRow("the last deleted") << QStringList{"a", "b", "xc"} << QStringList{"b"};
}

void tst_ActivationQueue::lastOfABatchOnly()
{
    QFETCH(QStringList, asked);
    QFETCH(QStringList, activated);
    QHash<QString, QWidget *> windows;
    for (const char *name : {"a", "b", "c"})
        windows.insert(name, Window(name));
    // The offscreen platform activates each window it shows: the last one
    // shown is active as the requests come.
    Window("other");
    QTRY_COMPARE(QGuiApplication::focusWindow()->title(), QString("other"));
    m_activated.clear();
    QList<std::function<void()>> afterwards;
    ActivationQueue *queue = ActivationQueue::Instance();
    for (QString name : asked) {
        const QChar change = name.at(0);
        if (change == u'-' || change == u'x')
            name.remove(0, 1);
        QWidget *window = windows.value(name);
        queue->Request(window);
        if (change == u'-')
            window->hide();
        if (change == u'x') {
            for (auto &owned : m_windows) {
                if (owned.get() == window)
                    owned.reset();
            }
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_activated.size(), activated.size(), 5000);
    // Nothing more follows.
    QTest::qWait(queue->Bound() + 50);
    QCOMPARE(m_activated, activated);
}

void tst_ActivationQueue::laterBatchWaitsItsTurn()
{
    // Asked for in two passes: each batch's window is activated once, in the
    // order asked.
    QWidget *a = Window("a");
    QWidget *b = Window("b");
    Window("other");
    QTRY_COMPARE(QGuiApplication::focusWindow()->title(), QString("other"));
    m_activated.clear();
    ActivationQueue::Instance()->Request(a);
    QTimer::singleShot(0, [b] { ActivationQueue::Instance()->Request(b); });
    QTRY_VERIFY_WITH_TIMEOUT(b->isActiveWindow(), 5000);
    QTest::qWait(ActivationQueue::Instance()->Bound() + 50);
    QCOMPARE(m_activated, (QStringList{"a", "b"}));
}

void tst_ActivationQueue::refusedWindowHoldsNoOneUp()
{
    // A window that never takes the focus is given the bound, then the next
    // batch's turn comes.
    QWidget *refusing = Window("refusing");
    refusing->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus);
    QWidget *next = Window("next");
    Window("other");
    QTRY_COMPARE(QGuiApplication::focusWindow()->title(), QString("other"));
    m_activated.clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("requestActivate\\(\\) called for"));
    ActivationQueue::Instance()->Request(refusing);
    QTimer::singleShot(0, [next] { ActivationQueue::Instance()->Request(next); });
    QTRY_VERIFY_WITH_TIMEOUT(next->isActiveWindow(), 5000);
    QCOMPARE(m_activated, QStringList{"next"});
}

QTEST_MAIN(tst_ActivationQueue)
#include "tst_activationqueue.moc"
