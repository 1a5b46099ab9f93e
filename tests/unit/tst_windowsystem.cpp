#include "WindowSystem.h"

#include <QWidget>
#include <QtTest>

using platform_detail::WindowSystem;

// What the layer asks of a real window manager on X, run under tests/xsession.
class tst_WindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frameAskedInAdvanceIsAwaited();
};

void tst_WindowSystem::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

// The manager's answer to the request for a window's frame comes a moment
// after the request, as a property; the wait takes it when it comes, well
// within the bound, and the frame is then known before the window is shown.
void tst_WindowSystem::frameAskedInAdvanceIsAwaited()
{
    QWidget window;
    window.resize(200, 100);
    WindowSystem::RequestFrame(&window);
    QVERIFY(!window.isVisible());
    WindowSystem::AwaitExpectedFrames({&window}, 10000);
    const std::optional<QMargins> frame = WindowSystem::ExpectedFrame(&window);
    QVERIFY(frame);
    QVERIFY2(frame->top() > 0, qPrintable(QStringLiteral("top %1").arg(frame->top())));
}

QTEST_MAIN(tst_WindowSystem)
#include "tst_windowsystem.moc"
