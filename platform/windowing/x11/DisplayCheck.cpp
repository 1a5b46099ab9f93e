/*
 * Tries a display with a connection of its own and keeps the one that worked in s_held until End
 * or the next successful Open.
 */
#include "DisplayCheck.h"

#include <xcb/xcb.h>

#include <utility>

namespace platform_detail::x11 {

namespace {

// The connection Open made, held until End.
xcb_connection_t *s_held = nullptr;

} // namespace

bool DisplayCheck::Open(const QByteArray &display)
{
    int screen = 0;
    xcb_connection_t *c = xcb_connect(display.constData(), &screen);
    if (xcb_connection_has_error(c)) {
        // A failed xcb_connect still returns an object that has to be freed.
        xcb_disconnect(c);
        return false;
    }
    End();
    s_held = c;
    return true;
}

void DisplayCheck::End()
{
    if (s_held)
        xcb_disconnect(std::exchange(s_held, nullptr));
}

} // namespace platform_detail::x11
