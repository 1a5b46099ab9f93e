#include "Application.h"

#include "Exception.h"
#include "Form.h"
#include "FormEvents.h"
#include "StartupCheck.h"
#include "SyncHub.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QFont>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

TApplication *Application = nullptr;

namespace {

// The classic desktop colours: grey button face, white lists, navy selection.
QPalette ClassicPalette()
{
    const QColor face(0xd4, 0xd0, 0xc8);
    QPalette palette(Qt::black, face, Qt::white, QColor(0x80, 0x80, 0x80), QColor(0xa0, 0x9e, 0x99),
                     Qt::black, Qt::white, Qt::white, face);
    palette.setColor(QPalette::Midlight, face);
    palette.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x24, 0x6a));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    return palette;
}

// Takes the close of the main form's window, the end of the application:
// the whole close protocol (TApplication::BeginClose) runs here.
class MainFormClose : public QObject
{
public:
    explicit MainFormClose(TForm *form) : QObject(form->Widget()), m_form(form)
    {
        form->Widget()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->setAccepted(Application && Application->CloseMainForm(m_form));
        return true;
    }

private:
    TForm *m_form;
};

} // namespace

TApplication::TApplication(int &argc, char **argv)
{
    if (QApplication *existing = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_app = existing; // tests bring their own
    } else {
        using platform_detail::StartupCheck;
        const char *slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
        m_programName = slash ? slash + 1 : argc > 0 ? argv[0] : "threads";
        // What the program cannot start without: one line that says what is
        // missing, and exit code 1, where Qt would abort with advice that
        // misleads, or hang.
        const auto refuse = [this](const QString &problem) {
            StartupCheck::WriteLine(m_programName.constData(), problem.toLocal8Bit().constData());
            std::exit(EXIT_FAILURE);
        };
        if (const QString problem = StartupCheck::DescriptorProblem(); !problem.isEmpty())
            refuse(problem);
        platform_detail::WindowSystem::ChoosePlatform();
        if (const QString problem = platform_detail::WindowSystem::DisplayProblem();
            !problem.isEmpty())
            refuse(problem);
        StartupCheck::WatchThreadCreation(m_programName);
        m_app = new QApplication(argc, argv);
        platform_detail::WindowSystem::EndDisplayCheck();
        QString warning;
        if (const QString problem = StartupCheck::FontProblem(warning); !problem.isEmpty()) {
            delete std::exchange(m_app, nullptr);
            refuse(problem);
        }
        if (!warning.isEmpty())
            StartupCheck::WriteLine(m_programName.constData(), warning.toLocal8Bit().constData());
        m_ownsApp = true;
    }
    m_app->setQuitOnLastWindowClosed(false);
    Application = this;
    platform_detail::SetHandlerRunner(&TApplication::HandleEvent);
    platform_detail::SyncHub::Instance().SetRefusing(false);
}

TApplication::~TApplication()
{
    // The main form goes first, so that it can end its workers while the other
    // forms still stand; then the rest in reverse order of creation.
    if (m_mainForm) {
        m_forms.removeOne(m_mainForm);
        Free(std::exchange(m_mainForm, nullptr));
    }
    while (!m_forms.isEmpty())
        Free(m_forms.takeLast());
    if (Application == this) {
        Application = nullptr;
        platform_detail::SetHandlerRunner(nullptr);
    }
    platform_detail::SyncHub::Instance().SetRefusing(false);
    if (m_ownsApp)
        delete m_app;
}

void TApplication::Initialize()
{
    // The designed font; where it is missing, a metric-compatible sans serif
    // with Cyrillic stands in (Liberation Sans and Arimo share Arial's metrics),
    // also for a font asked for by the designed name.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), TForm::DesignedFontStandIns());
    if (!m_title.isEmpty())
        QApplication::setApplicationName(m_title);
    QApplication::setApplicationDisplayName(QString());
    // The look of a classic desktop program, whatever the desktop around it.
    if (QStyle *classic = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(classic);
    QApplication::setPalette(ClassicPalette());
    QApplication::setFont(TForm::DesignedFont());
    if (!m_icon.isNull())
        QApplication::setWindowIcon(m_icon);
}

void TApplication::Adopt(TForm *form, std::function<void()> forget)
{
    m_forms.append(form);
    m_forget.insert(form, std::move(forget));
    if (!m_mainForm) {
        m_mainForm = form;
        new MainFormClose(form);
    }
}

void TApplication::Free(TForm *form)
{
    delete form;
    if (const auto forget = m_forget.take(form))
        forget();
}

int TApplication::Run()
{
    if (m_mainForm)
        m_mainForm->Show();
    PrepareErrorDisplay();
    // Start-up has finished once the loop runs.
    QTimer::singleShot(0, [] { platform_detail::StartupCheck::EndThreadWatch(); });
    return QApplication::exec();
}

void TApplication::PrepareErrorDisplay()
{
    // Address space kept back, untouched (it costs no memory), and given back
    // just before the box is made: an error may come when the system has run
    // out of it (a worker whose stack could not be mapped), and making the box
    // then needs some.
    if (!m_errorReserve)
        m_errorReserve.reset(new (std::nothrow) char[errorReserveBytes]);
}

bool TApplication::CloseMainForm(TForm *form)
{
    // The main form's close is final: it begins once, and everything after
    // it in the same batch of events is dropped.
    if (!BeginClose())
        return false;
    TCloseAction action = TCloseAction::caHide;
    if (form->OnClose)
        HandleCloseEvent([&] { form->OnClose(form->Self(), action); });
    if (action == TCloseAction::caNone) {
        CancelClose();
        return false;
    }
    FormClosed(form);
    return true;
}

void TApplication::FormClosed(TForm *form)
{
    if (form == m_mainForm)
        QCoreApplication::exit(0);
}

void TApplication::ShowException(const std::exception &error)
{
    // Never throws: where the box cannot be made or shown, the message goes
    // to stderr as one line.
    QString message;
    try {
        const auto *own = dynamic_cast<const Exception *>(&error);
        message = own ? own->Message() : QString::fromLocal8Bit(error.what());
        if (OnException) {
            OnException(message);
            return;
        }
        m_errorReserve.reset();
        QMessageBox box(QMessageBox::Critical, m_title, message, QMessageBox::Ok,
                        m_mainForm ? m_mainForm->Widget() : nullptr);
        box.exec();
        if (!m_errorReserve)
            m_errorReserve.reset(new (std::nothrow) char[errorReserveBytes]);
    } catch (...) {
        m_errorReserve.reset();
        try {
            const QByteArray line = message.toLocal8Bit();
            platform_detail::StartupCheck::WriteLine(m_programName.constData(), line.constData());
        } catch (...) {
            platform_detail::StartupCheck::WriteLine(m_programName.constData(),
                                                     "an error could not be shown");
        }
    }
}

bool TApplication::HandleEvent(const std::function<void()> &handler)
{
    if (Closing())
        return false;
    RunHandler(handler);
    return true;
}

void TApplication::HandleCloseEvent(const std::function<void()> &handler)
{
    RunHandler(handler);
}

void TApplication::RunHandler(const std::function<void()> &handler)
{
    TApplication *app = Application;
    if (app)
        ++app->m_handlerDepth;
    try {
        handler();
    } catch (const std::exception &error) {
        if (app)
            app->ShowException(error);
    } catch (...) {
        if (app)
            app->ShowException(Exception(QString()));
    }
    if (!app)
        return;
    // A close that came while a handler ran is made once the outermost one
    // has returned, so that no handler is cut off halfway.
    if (--app->m_handlerDepth == 0 && app->m_closePending && !app->m_closing) {
        app->m_closePending = false;
        if (app->m_mainForm)
            app->m_mainForm->Close();
    }
}

bool TApplication::Closing()
{
    return Application && Application->m_closing;
}

bool TApplication::BeginClose()
{
    if (m_closing)
        return false;
    if (m_handlerDepth > 0) {
        m_closePending = true;
        return false;
    }
    m_closing = true;
    m_closePending = false;
    platform_detail::SyncHub::Instance().SetRefusing(true);
    return true;
}

void TApplication::CancelClose()
{
    m_closing = false;
    platform_detail::SyncHub::Instance().SetRefusing(false);
}
