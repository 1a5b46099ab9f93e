#pragma once

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QApplication;
class TForm;

// The application object: owns the Qt application, creates the forms and runs
// the message loop. The first form created is the main window; closing it ends
// the loop even while other forms are shown. UI thread only.
class TApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication();

    // The application's name, given by the program before Initialize: the
    // class of its windows for the window manager and the taskbar (WM_CLASS),
    // the name assistive technology gives the application, and the caption of
    // the standard error display. Empty until the program sets it.
    void SetTitle(const QString &title) { m_title = title; }
    // The application icon, given by the program before Initialize; every
    // window and the taskbar show it. Null until the program sets it.
    void SetIcon(const QIcon &icon) { m_icon = icon; }
    QIcon Icon() const { return m_icon; }

    // Sets the application up: the designed font, the classic look, and the
    // title and icon the program has given.
    void Initialize();

    // Creates a form into ref; the first form created becomes the main form.
    // The application owns the form and sets ref back to nullptr once it has
    // deleted it; ref must outlive the application.
    template<class F>
    void CreateForm(F *&ref)
    {
        F *form = new F();
        ref = form;
        Adopt(form, [&ref, form] {
            if (ref == form)
                ref = nullptr;
        });
    }

    // Runs the message loop until the main form closes. Returns its exit code.
    int Run();

    // The standard error display: a critical message box with the text and OK.
    // Address space kept back from the start of the loop is given back just
    // before the box is made, so that it can be made when the system has run
    // out; where it still cannot be shown, the text goes to stderr as one
    // line. Never throws.
    void ShowException(const std::exception &error);

    // Runs an event handler; an exception escaping it is shown by
    // ShowException (or OnException when set) and the loop goes on. Once the
    // main form's close has begun, handlers are no longer run: the events of
    // the batch that brought the close are dropped. Returns whether it ran.
    static bool HandleEvent(const std::function<void()> &handler);

    // True from the moment the main form's close has begun: no handler and
    // no synchronized method of the program runs after it, and no worker
    // starts. UI thread only: workers learn of the close from the hand-off,
    // which refuses their calls from the same moment.
    static bool Closing();

    // Main form only, from its close event. Begins the close and returns true;
    // returns false when the close is already under way, or when a handler is
    // still running (in a nested loop such as an error message), in which case
    // the close is made again once that handler has returned.
    bool BeginClose();
    // Runs the main form's close handler, which the close itself lets through.
    static void HandleCloseEvent(const std::function<void()> &handler);
    // The close handler refused the close: the application goes on.
    void CancelClose();

    // Replaces the standard error display, e.g. in tests.
    std::function<void(const QString &message)> OnException;

    // The close of the main form's window, taken from its close event: begins
    // the close, runs the form's close handler and ends the loop, or cancels
    // the close where the handler refuses it. Returns whether the window closes.
    bool CloseMainForm(TForm *form);
    // Called on the main form's close: ends the loop when it is the main form.
    void FormClosed(TForm *form);

private:
    void Adopt(TForm *form, std::function<void()> forget);
    void Free(TForm *form);
    static void RunHandler(const std::function<void()> &handler);
    void PrepareErrorDisplay();

    // Address space held for the error box and given back just before it is
    // made: more than making and showing it takes.
    static constexpr size_t errorReserveBytes = size_t(4) << 20;

    QApplication *m_app = nullptr;
    bool m_ownsApp = false;
    TForm *m_mainForm = nullptr;
    QList<TForm *> m_forms;
    QHash<TForm *, std::function<void()>> m_forget;
    QString m_title;
    QIcon m_icon;
    QByteArray m_programName = "threads"; // for the lines on stderr
    std::unique_ptr<char[]> m_errorReserve;
    bool m_closing = false;
    bool m_closePending = false;
    // Handlers running now, nested ones included.
    int m_handlerDepth = 0;
};

// The application-wide instance; set by the TApplication constructor.
extern TApplication *Application;
