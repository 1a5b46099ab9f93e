#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <functional>

class QApplication;
class QIcon;
class TForm;

// The application object: owns the Qt application, creates the forms and runs
// the message loop. The first form created is the main window; closing it ends
// the loop even while other forms are shown. UI thread only.
class TApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication();

    // Sets the application up: the designed font, the classic look and the
    // application icon, which every window and the taskbar show.
    void Initialize();

    // The application icon, 32 × 32 and drawn again at 64 × 64 for scaled
    // screens.
    static QIcon Icon();

    // Registers the layer's pictures; safe to call more than once.
    static void LoadResources();

    // Creates a form into ref; the first form created becomes the main form.
    template<class F>
    void CreateForm(F *&ref)
    {
        ref = new F();
        Adopt(ref);
    }

    // Runs the message loop until the main form closes. Returns its exit code.
    int Run();

    // The standard error display: a critical message box with the text and OK.
    void ShowException(const std::exception &error);

    // Runs an event handler; an exception escaping it is shown by
    // ShowException (or OnException when set) and the loop goes on.
    static void HandleEvent(const std::function<void()> &handler);

    // Replaces the standard error display, e.g. in tests.
    std::function<void(const QString &message)> OnException;

    TForm *MainForm() const { return m_mainForm; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }

    // Called by a form on its close: ends the loop when it is the main form.
    void FormClosed(TForm *form);

private:
    void Adopt(TForm *form);

    QApplication *m_app = nullptr;
    bool m_ownsApp = false;
    TForm *m_mainForm = nullptr;
    QList<TForm *> m_forms;
    QString m_title = QStringLiteral("Threads");
};

// The application-wide instance; set by the TApplication constructor.
extern TApplication *Application;
