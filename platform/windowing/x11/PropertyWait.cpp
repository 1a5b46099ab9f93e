#include "PropertyWait.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform_detail::x11 {

PropertyWait::PropertyWait(const QList<xcb_window_t> &windows) : m_windows(windows)
{
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (xcb_window_t window : windows)
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    // A round trip: once it is back, the server has the selections, and
    // tells every change it makes from then on.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

PropertyWait::~PropertyWait()
{
    // The selections go with the connection.
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool PropertyWait::Wait(xcb_atom_t property, std::chrono::steady_clock::time_point deadline)
{
    using std::chrono::steady_clock;
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        std::this_thread::sleep_until(
                std::min(deadline, steady_clock::now() + std::chrono::milliseconds(2)));
        return steady_clock::now() < deadline;
    }
    for (;;) {
        // What has come in already, then the socket until the deadline. An
        // error (a watched window destroyed meanwhile) is no change.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            bool changed = false;
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
                changed = notify->atom == property && m_windows.contains(notify->window);
            }
            std::free(event);
            if (changed)
                return true;
        }
        if (xcb_connection_has_error(m_connection))
            return Wait(property, deadline);
        const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd = {xcb_get_file_descriptor(m_connection), POLLIN, 0};
        if (poll(&fd, 1, int(left.count())) == 0)
            return false;
    }
}

} // namespace platform_detail::x11
