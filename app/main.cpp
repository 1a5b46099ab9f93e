/*
 * Sets the title and icon before Initialize, creates the four forms and enters Run, all in one try
 * block: an exception from one step skips the later ones and goes to ShowException, and main still
 * returns 0.
 */
#include "AccessibleFactory.h"
#include "Application.h"
#include "Exception.h"
#include "MainUnit.h"
#include "ProjectSettings.h"
#include "Unit4.h"
#include "UnitA.h"
#include "UnitB.h"

int main(int argc, char *argv[])
{
    // Before the application object: a screen reader may start at any time.
    platform_detail::KeepReachableByScreenReaders();
    TApplication app(argc, argv);
    try {
        ApplyProjectSettings(*Application);
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form3);
        Application->CreateForm(Form4);
        Application->Run();
    } catch (const Exception &error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception(QString()));
    }
    return 0;
}
