/*
 * Sends activation and focus requests over a borrowed Connection and reads back who has the focus.
 * RequestActive goes through the window manager where it can and otherwise falls back to SetFocus.
 */
#include "FocusSender.h"

namespace platform_detail::x11 {

void FocusSender::RequestActive(xcb_window_t window, uint32_t time, bool asUser,
                                xcb_window_t current) const
{
    const xcb_window_t root = m_x.Root(window);
    if (!root)
        return;
    const xcb_atom_t request = m_x.Atom(AtomName::NetActiveWindow);
    const xcb_window_t manager = m_x.ManagerCheck(root);
    // The root's list of supported atoms counts only while a check window is set too; without one
    // the list is not even read.
    if (!manager
        || !m_x.Property(root, m_x.Atom(AtomName::NetSupported), XCB_ATOM_ATOM).contains(request)) {
        SetFocus(window, time);
        return;
    }
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // The source indication: 2 for a pager or other direct user action, 1 for an ordinary
    // application.
    message.data.data32[0] = asUser ? 2 : 1;
    message.data.data32[1] = time;
    message.data.data32[2] = current;
    // Addressed to the root with the substructure masks, so it reaches the manager, which selects
    // these events there.
    xcb_send_event(m_x.Raw(), false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

void FocusSender::SetFocus(xcb_window_t window, uint32_t time) const
{
    // Should window stop being viewable later, the focus reverts to its closest viewable ancestor.
    xcb_set_input_focus(m_x.Raw(), XCB_INPUT_FOCUS_PARENT, window, time);
}

xcb_window_t FocusSender::InputFocus() const
{
    const auto focus = m_x.Ask(xcb_get_input_focus_reply, xcb_get_input_focus(m_x.Raw()));
    // Pointer root is the value 1, not a window, so it must not get out as an id; no focus at all
    // is 0 and equals XCB_NONE already.
    if (!focus || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return XCB_NONE;
    return focus->focus;
}

xcb_window_t FocusSender::ActiveWindow(xcb_window_t window) const
{
    const xcb_window_t root = m_x.Root(window);
    if (!root)
        return XCB_NONE;
    const QList<uint32_t> active
            = m_x.Property(root, m_x.Atom(AtomName::NetActiveWindow), XCB_ATOM_WINDOW);
    return active.isEmpty() ? xcb_window_t(XCB_NONE) : active.first();
}

} // namespace platform_detail::x11
