/*
 * Writes window properties through the shared connection: the opacity outright, but the two sets
 * of hints by reading the whole list, altering it and sending it all back, since a replace drops
 * every item that is not sent again.
 */
#include "PropertyWriter.h"

namespace platform_detail::x11 {

void PropertyWriter::SetOpaque(xcb_window_t window) const
{
    const uint32_t opaque = 0xffffffff;
    xcb_change_property(m_x.Raw(), XCB_PROP_MODE_REPLACE, window,
                        m_x.Atom(AtomName::NetWmWindowOpacity), XCB_ATOM_CARDINAL, 32, 1, &opaque);
}

void PropertyWriter::SetStaticGravity(xcb_window_t window) const
{
    QList<uint32_t> hints = m_x.Property(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    constexpr uint32_t hasGravity = 1u << 9;
    constexpr int gravity = 17, items = 18;
    // The size is tested first, because a shorter list has no item at index 17 to read or set.
    if (hints.size() < items || ((hints[0] & hasGravity) && hints[gravity] == XCB_GRAVITY_STATIC))
        return;
    hints[0] |= hasGravity;
    hints[gravity] = XCB_GRAVITY_STATIC;
    xcb_change_property(m_x.Raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, uint32_t(hints.size()), hints.constData());
}

void PropertyWriter::ClearUrgency(xcb_window_t window) const
{
    QList<uint32_t> hints = m_x.Property(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    if (hints.isEmpty())
        return;
    constexpr uint32_t urgency = 1u << 8;
    // Only bit 8 is cleared: flags of 0x103 become 0x003.
    hints.first() &= ~urgency;
    xcb_change_property(m_x.Raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, uint32_t(hints.size()), hints.constData());
}

} // namespace platform_detail::x11
