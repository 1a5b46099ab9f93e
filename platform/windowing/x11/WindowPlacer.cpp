/*
 * Reads where windows stand with requests that wait for their replies, and sends off moves and
 * frame requests without waiting for the manager to act. RequestFrame only puts the question; the
 * answer arrives later as a property, which ToldFrame reads, so a caller has to wait in between.
 * Nothing is remembered here from one call to the next.
 */
#include "WindowPlacer.h"

#include "FrameProbe.h"
#include "PropertyWriter.h"

namespace platform_detail::x11 {

WindowPlacer::FrameAsk WindowPlacer::RequestFrame(xcb_window_t window) const
{
    const xcb_window_t root = m_x.Root(window);
    if (!root || !m_x.ManagerCheck(root))
        return FrameAsk::NoManager;
    const xcb_atom_t request = m_x.Atom(AtomName::NetRequestFrameExtents);
    if (!m_x.Property(root, m_x.Atom(AtomName::NetSupported), XCB_ATOM_ATOM).contains(request))
        return FrameAsk::NotOffered;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // The event goes to the root under the substructure masks, since the manager is the client
    // that selects those there; the window concerned is named inside the message.
    xcb_send_event(m_x.Raw(), false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    m_x.Flush();
    return FrameAsk::Asked;
}

std::optional<QMargins> WindowPlacer::ToldFrame(xcb_window_t window) const
{
    return FrameProbe::FromExtents(
            m_x.Property(window, m_x.Atom(AtomName::NetFrameExtents), XCB_ATOM_CARDINAL));
}

std::optional<QRect> WindowPlacer::ClientInRoot(xcb_window_t window) const
{
    const auto inner = m_x.Ask(xcb_get_geometry_reply, xcb_get_geometry(m_x.Raw(), window));
    if (!inner)
        return std::nullopt;
    // Point 0,0 of a window lies inside its X border, so the result is the corner of the area
    // itself.
    const auto at = m_x.Ask(xcb_translate_coordinates_reply,
                            xcb_translate_coordinates(m_x.Raw(), window, inner->root, 0, 0));
    if (!at)
        return std::nullopt;
    return QRect(at->dst_x, at->dst_y, inner->width, inner->height);
}

xcb_window_t WindowPlacer::TopWindow(xcb_window_t window) const
{
    for (xcb_window_t top = window;;) {
        const auto tree = m_x.Ask(xcb_query_tree_reply, xcb_query_tree(m_x.Raw(), top));
        if (!tree)
            return XCB_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return top;
        top = tree->parent;
    }
}

void WindowPlacer::MoveClientTo(xcb_window_t window, QPoint client) const
{
    // The hint is queued ahead of the move on the same connection, so the server has the new
    // gravity before it handles the request.
    PropertyWriter(m_x).SetStaticGravity(window);
    // A window's place is that of its own X border's outer corner (e.g. bspwm
    // draws its border so), inside the manager's frame.
    const auto own = m_x.Ask(xcb_get_geometry_reply, xcb_get_geometry(m_x.Raw(), window));
    const int border = own ? own->border_width : 0;
    // With a border of 2, a client corner wanted at 100,80 is requested as 98,78.
    const QPoint at = client - QPoint(border, border);
    const uint32_t values[] = {uint32_t(at.x()), uint32_t(at.y())};
    xcb_configure_window(m_x.Raw(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    m_x.Flush();
}

} // namespace platform_detail::x11
