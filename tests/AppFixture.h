#pragma once

#include "Application.h"
#include "MainUnit.h"
#include "Unit4.h"
#include "UnitA.h"
#include "UnitB.h"

#include <QStringList>
#include <QTest>

// The program's four windows, created as the entry point creates them, with
// the standard error message recorded instead of shown. Deleting the fixture
// closes the control window, as a user would, and frees everything.
class AppFixture
{
public:
    AppFixture()
    {
        static int argc = 1;
        static char name[] = "threads";
        static char *argv[] = {name, nullptr};
        m_app = new TApplication(argc, argv);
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
        if (Form1 && Form1->isVisible())
            Form1->close();
        delete m_app;
    }

    // True once every worker of the latest run has ended.
    static bool RunEnded()
    {
        return Form1->WorkerA.Finished() && Form1->WorkerB.Finished() && Form1->WorkerC.Finished();
    }

    QStringList errors;

private:
    TApplication *m_app;
};
