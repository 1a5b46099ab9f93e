/*
 * Wraps the Qt application: it adopts forms, runs the loop until the main form closes, and turns
 * exceptions from event handlers into a message. The first form adopted becomes the main one, and
 * Run shows it. Controls and forms send their handlers through HandleEvent, which reaches the
 * instance through the global pointer.
 */
#include "Application.h"

#include "Exception.h"
#include "Form.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>

TApplication *Application = nullptr;

TApplication::TApplication(int &argc, char **argv)
{
    if (QApplication *existing = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_app = existing; // tests bring their own
    } else {
        m_app = new QApplication(argc, argv);
        m_ownsApp = true;
    }
    // Only FormClosed ends the loop, so hiding or closing the other windows has no such effect.
    m_app->setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication()
{
    // The main form goes first, so that it can end its workers while the other
    // forms still stand; then the rest in reverse order of creation.
    if (m_mainForm) {
        // Taken off the list first, or the loop below would delete it a second time.
        m_forms.removeOne(m_mainForm);
        delete m_mainForm;
        m_mainForm = nullptr;
    }
    while (!m_forms.isEmpty())
        delete m_forms.takeLast();
    if (Application == this)
        Application = nullptr;
    // Comes after the forms, since widgets need a living QApplication. An adopted one is left to
    // its owner.
    if (m_ownsApp)
        delete m_app;
}

void TApplication::Initialize()
{
    // The designed font; where it is missing, a metric-compatible sans serif
    // with Cyrillic stands in.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("DejaVu Sans")});
    QApplication::setApplicationName(m_title);
    QApplication::setApplicationDisplayName(QString());
}

void TApplication::Adopt(TForm *form)
{
    m_forms.append(form);
    if (!m_mainForm) {
        m_mainForm = form;
        form->SetMain(true);
    }
}

int TApplication::Run()
{
    // Showing the main form runs its OnShow, which may use the other forms, so create them all
    // before Run.
    if (m_mainForm)
        m_mainForm->Show();
    return QApplication::exec();
}

void TApplication::FormClosed(TForm *form)
{
    if (form == m_mainForm)
        QCoreApplication::exit(0);
}

void TApplication::ShowException(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    // An Exception carries its text as a QString; for other types what() is decoded from the local
    // 8-bit encoding.
    const QString message = own ? own->Message() : QString::fromLocal8Bit(error.what());
    if (OnException) {
        OnException(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, m_title, message, QMessageBox::Ok, m_mainForm);
    box.exec();
}

void TApplication::HandleEvent(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        if (Application)
            Application->ShowException(error);
    } catch (...) {
        // Something other than a std::exception has no text to read, so an empty message is shown.
        if (Application)
            Application->ShowException(Exception(QString()));
    }
}
