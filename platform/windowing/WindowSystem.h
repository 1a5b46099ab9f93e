#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace platform_detail {

// What the layer needs to ask of the window system beyond Qt's own calls.
// Built on libxcb, which the program therefore needs to build and to start;
// while it runs, every call works on any Qt platform: outside X11 each falls
// back to what Qt knows. Frames and places are in device pixels. Nothing here
// waits for the window manager except AwaitExpectedFrames, and that for a
// bounded time. UI thread only, except ChoosePlatform.
class WindowSystem
{
public:
    // Picks the Qt platform before the Qt application is made: X (xcb)
    // wherever an X display is there and the user has chosen no platform of
    // their own, since only there can the program place its windows.
    //
    // On X it also has the windows' pictures sent to the server over the
    // connection, not through shared memory (MIT-SHM), unless the user has
    // set QT_XCB_NO_MITSHM: the program's repaints are a few small
    // rectangles, for which shared memory costs a blocking round trip to the
    // server before each paint and brings nothing back.
    static void ChoosePlatform();
    // After ChoosePlatform, before the Qt application is made: where the
    // program is to run on X, whether its display can be opened. Returns the
    // one line that tells the user what is wrong and what to do, or an empty
    // string where nothing is.
    // Where the display opens, its connection is held until EndDisplayCheck,
    // to be called once the Qt application is made.
    static QString DisplayProblem();
    static void EndDisplayCheck();

    // False on platforms where no program places its own windows (Wayland).
    static bool CanPlaceWindows();
    // False where the platform cannot make a top-level window translucent.
    static bool CanSetOpacity();

    // Asks the window manager, without waiting, for the frame it will put
    // around the top-level window once shown. Creates the native window. Does
    // nothing where the manager cannot tell a frame in advance.
    static void RequestFrame(QWidget *window);
    // Gives the answers to RequestFrame up to timeoutMs in total to come in;
    // one not in by then is not waited for again.
    static void AwaitExpectedFrames(const QList<QWidget *> &windows, int timeoutMs);
    // The answer to RequestFrame, once it has come; null where nothing frames
    // windows. For a window not asked, or not answered yet, the frame last
    // told or seen for another window of the application: a manager frames
    // them alike. Empty while nothing is known. Creates no native window.
    static std::optional<QMargins> ExpectedFrame(QWidget *window);

    // The frame the window manager has put around the shown window, as a
    // user sees it (a translucent shadow is no part of it): empty until the
    // window is on the screen and its frame drawn.
    static std::optional<QMargins> ActualFrame(QWidget *window);
    // The outer rectangle of the shown window, frame included, in root
    // coordinates; empty until the window is on the screen and framed.
    static std::optional<QRect> ActualOuter(QWidget *window);
    // Runs changed on the UI thread whenever the window system tells of
    // something that may change a frame or a place: a window configured,
    // exposed, mapped or reparented, or a frame property set. Nothing is told
    // for a frame being drawn by the manager, nor anywhere outside X11. The watch lasts as long as
    // the object returned, a child of parent.
    static QObject *WatchFrames(QObject *parent, std::function<void()> changed);
    // Runs changed on the UI thread whenever the window manager may have
    // changed: one started, replaced or started again (a new check window),
    // a window of the application reparented, or a frame's extents set anew.
    // Nothing is told outside X11. The watch lasts as long as the object
    // returned, a child of parent.
    static QObject *WatchManager(QObject *parent, std::function<void()> changed);
    // What tells the window manager that runs now from the one before: its
    // check window; 0 while none runs. Empty outside X11. Creates the native
    // window.
    static std::optional<quint32> ManagerIdentity(QWidget *window);
    // What tells the frame the manager has put the shown window into from
    // another: the window that holds it on the root (the window itself
    // where nothing frames it). Empty outside X11, or where the window is
    // not there.
    static std::optional<quint32> FrameIdentity(QWidget *window);

    // The whole screen the window stands on, in device pixels, as the window
    // system tells it (X11: its root window); empty elsewhere, or where the
    // window does not exist yet.
    static std::optional<QRect> ScreenArea(QWidget *window);

    // Moves the shown window so that the outer corner of its frame stands at
    // outer. Asynchronous: the window manager carries it out.
    static void MoveFrameTo(QWidget *window, QPoint outer);

    // Raises and activates the shown top-level window. The windows asked for
    // in one pass of the event loop are raised in the order asked and only
    // the last is activated: the focus goes to it directly, not through the
    // others. A later pass waits until that window has taken the input focus
    // (or a short bound has passed). Asking again for a window still waiting
    // moves it to the end.
    static void Activate(QWidget *window);

    // Marks the top-level window as no longer translucent: full opacity is
    // written, not the property deleted. A compositor may keep the last
    // translucent value of a window whose property is deleted (e.g.
    // Enlightenment's), and a window faded in from 0 then stays invisible;
    // every compositor draws a window of full opacity as an opaque one.
    static void ClearOpacity(QWidget *window);

    // Whether the key press with this native scan code and timestamp (as Qt
    // tells them) is the window system's repeat of a key held down, whether
    // or not Qt has marked it so. False outside X11.
    static bool IsKeyRepeat(quint32 nativeScanCode, quint64 timestamp);

    // Hands requests queued for the window system over at once. Needed after
    // changes made from a timer: Qt hands its X11 requests over only when the
    // next event arrives.
    static void Flush();
};

} // namespace platform_detail
