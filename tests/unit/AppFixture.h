#pragma once

#include "Application.h"
#include "MainUnit.h"
#include "ProjectSettings.h"
#include "TestWarnings.h"
#include "Unit4.h"
#include "UnitA.h"
#include "UnitB.h"

#include <QObject>
#include <QStringList>
#include <QTest>

// The program's four windows, created as the entry point creates them, with
// the standard error message recorded instead of shown. Deleting the fixture
// closes the control window, as a user would, and frees everything. From its
// creation on, a warning other than the platform's expected notes fails the
// test function.
class AppFixture
{
public:
    AppFixture()
    {
        FailOnUnexpectedWarnings();
        static int argc = 1;
        static char name[] = "threads";
        static char *argv[] = {name, nullptr};
        m_app = new TApplication(argc, argv);
        ApplyProjectSettings(*m_app);
        m_app->Initialize();
        m_app->OnException = [this](const QString &message) {
            errors.append(message);
        };
        m_app->CreateForm(Form1);
        m_app->CreateForm(Form2);
        m_app->CreateForm(Form3);
        m_app->CreateForm(Form4);
    }

    ~AppFixture()
    {
        if (Form1 && Form1->Visible())
            Form1->Close();
        delete m_app;
    }

    // True once every worker of the latest run has ended.
    static bool RunEnded()
    {
        return Form1->WorkerA.Finished() && Form1->WorkerB.Finished() && Form1->WorkerC.Finished();
    }

    // Presses Start and waits, bounded, until the run's workers have ended.
    static bool RunToEnd(int timeoutMs = 20000)
    {
        Form1->BitBtnStart->click();
        return QTest::qWaitFor(RunEnded, timeoutMs);
    }

    // Presses an arrow of an up-down control until it shows value.
    static void SetUpDown(TUpDown *upDown, int value)
    {
        for (int i = 0; i < 200 && upDown->Position() != value; ++i)
            upDown->Press(upDown->Position() < value ? TUDBtnType::btNext : TUDBtnType::btPrev);
    }

    // The values of element lines "A[i] = v", checking positions 1, 2, … in order.
    static QList<int> ValuesOf(TListBox *list)
    {
        QList<int> values;
        const QStringList lines = list->Items()->ToStringList();
        for (int i = 0; i < lines.size(); ++i) {
            const QString prefix = QStringLiteral("A[%1] = ").arg(i + 1);
            if (!lines[i].startsWith(prefix))
                return {};
            bool ok = false;
            const int value = lines[i].mid(prefix.size()).toInt(&ok);
            if (!ok || QString::number(value) != lines[i].mid(prefix.size()))
                return {};
            values.append(value);
        }
        return values;
    }

    static QList<int> ElementsOf()
    {
        QList<int> values;
        for (uint32_t i = 0; Form1->Elements && i < Form1->RunN; ++i)
            values.append(Form1->Elements[i]);
        return values;
    }

    QStringList errors;

private:
    TApplication *m_app;
};

// A test class whose every test function runs on fresh windows: init()
// creates the fixture, cleanup() deletes it.
class AppFixtureTest : public QObject
{
    Q_OBJECT

protected slots:
    void init()
    {
        m_workersBefore = platform_testing::LiveWorkerObjects();
        m_fixture = new AppFixture;
    }
    void cleanup()
    {
        delete m_fixture;
        m_fixture = nullptr;
        // Every worker of the test has ended with the close and freed itself.
        QCOMPARE(platform_testing::LiveWorkerObjects(), m_workersBefore);
    }

protected:
    AppFixture *m_fixture = nullptr;
    int m_workersBefore = 0;
};
