#include "AccessibleFactory.h"

#include "AccessibleListBox.h"
#include "AccessibleProgressBar.h"
#include "AccessibleUpDown.h"
#include "Announcer.h"
#include "Form.h"
#include "ListBox.h"
#include "ProgressBar.h"
#include "UpDown.h"

#include <QAccessible>

namespace platform_detail {

namespace {

QAccessibleInterface *CreateInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("TUpDown"))
        return new AccessibleUpDown(static_cast<TUpDown *>(object));
    if (className == QLatin1String("TProgressBar"))
        return new AccessibleProgressBar(static_cast<TProgressBar *>(object));
    if (className == QLatin1String("TListBox"))
        return new AccessibleListBox(static_cast<TListBox *>(object));
    // What a window announces: a notification, which a screen reader speaks
    // as it becomes showing.
    if (className == QLatin1String("platform_detail::Announcer"))
        return new QAccessibleWidget(static_cast<Announcer *>(object), QAccessible::Notification);
    // A form is a top-level window (a frame), not a plain client area.
    if (className == QLatin1String("TForm"))
        return new QAccessibleWidget(TForm::Of(object)->Widget(), QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(CreateInterface);
        SetAnnouncementHandler(Announce);
        return true;
    }();
    Q_UNUSED(installed);
}

// At start-up too, before any form exists: a form's interface is cached the
// first time it is asked for, which may be while the form is still being built.
Q_CONSTRUCTOR_FUNCTION(InstallAccessibleFactory)

void KeepReachableByScreenReaders()
{
    if (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        return;
    if (qEnvironmentVariableIsSet("NO_AT_BRIDGE") && qgetenv("NO_AT_BRIDGE") != "0")
        return;
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

QString AccessibleName(const QWidget *widget)
{
    const QString own = widget->accessibleName();
    return own.isEmpty() ? GroupBoxCaption(widget) : own;
}

} // namespace platform_detail
