#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QMessageLogContext>
#include <QRegularExpression>
#include <QString>
#include <QTest>

// The one place that knows which warnings a test run expects: the offscreen
// platform's notes that it cannot set a window's opacity or raise a window,
// which it gives at every fade step and every Show. They are dropped; any other
// warning fails the test function it comes in. Call from the test thread in
// each test function, or its init(); calling again in the same one is harmless.
inline void FailOnUnexpectedWarnings()
{
    static QtMessageHandler next = nullptr;
    if (!next) {
        // Installed inside the test run, so next is Qt Test's own handler.
        next = qInstallMessageHandler(
                [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                    if (type == QtWarningMsg
                        && (message == QLatin1String("This plugin does not support raise()")
                            || message
                                    == QLatin1String(
                                            "This plugin does not support setting window opacity")))
                        return;
                    next(type, context, message);
                });
    }
    static QByteArray armedFor;
    const QByteArray current
            = QByteArray(QTest::currentTestFunction()) + '/' + QByteArray(QTest::currentDataTag());
    if (current == armedFor)
        return;
    armedFor = current;
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}
