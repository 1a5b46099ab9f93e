#include "PropertyWait.h"

#include <sys/epoll.h>
#include <unistd.h>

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
    m_poll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event readable = {};
    readable.events = EPOLLIN;
    if (m_poll >= 0)
        epoll_ctl(m_poll, EPOLL_CTL_ADD, xcb_get_file_descriptor(m_connection), &readable);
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
    if (m_poll >= 0)
        close(m_poll);
}

bool PropertyWait::Wait(xcb_atom_t property, std::chrono::steady_clock::time_point deadline)
{
    using std::chrono::steady_clock;
    if (!m_connection || m_poll < 0 || xcb_connection_has_error(m_connection)) {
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
        epoll_event ready;
        if (epoll_wait(m_poll, &ready, 1, int(left.count())) == 0)
            return false;
    }
}

} // namespace platform_detail::x11
