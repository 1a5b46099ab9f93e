#pragma once

#include <QByteArray>

namespace platform_detail::x11 {

// Whether an X display can be opened, before Qt opens its own connection.
// The connection that succeeded is held until End: a server whose last
// client leaves resets itself, and a connection made meanwhile fails. One
// check per process; main thread only.
class DisplayCheck
{
public:
    // Opens display (as DISPLAY names it); true where it opens, and then
    // holds the connection until End.
    static bool Open(const QByteArray &display);
    // Lets the held connection go, if any.
    static void End();
};

} // namespace platform_detail::x11
