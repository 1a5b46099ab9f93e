#include "ProjectSettings.h"

#include "Application.h"
#include "Picture.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The icon is compiled into the program's logic, a static library: it is
// registered by hand.
static void LoadProjectResources()
{
    Q_INIT_RESOURCE(threads);
}

void ApplyProjectSettings(TApplication &application)
{
    LoadProjectResources();
    application.SetTitle(QStringLiteral("Threads"));
    // 32 × 32, and drawn again at 64 × 64 for scaled screens: two icon sizes,
    // not one size at two pixel ratios, since the window manager and the
    // taskbar pick the size they show from the window's list.
    QIcon icon;
    for (const QString &file :
         {QStringLiteral(":/threads/threads.xpm"), QStringLiteral(":/threads/threads@2x.xpm")}) {
        QImage picture = ReadPicture(file, "XPM");
        picture.setDevicePixelRatio(1);
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    application.SetIcon(icon);
}
