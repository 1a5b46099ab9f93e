/*
 * Gathers what the server knows about a window's frame in stages of blocking round trips, and
 * returns as soon as one stage settles the matter or a needed reply fails to come. The stages run
 * from viewability to the told extents, up the window tree to the child of the root, then to the
 * geometries and, for a 32-bit top window, two lines of alpha. Whatever was not reached keeps its
 * default, so a reader looks at viewable and geometryRead before it relies on the later fields.
 */
#include "FrameReader.h"

namespace platform_detail::x11 {

namespace {

QList<uint8_t> AlphaLine(const Connection &connection, xcb_window_t window, QRect line)
{
    // The plane mask ~0u asks for every bit of a pixel; a narrower one could leave out the alpha.
    const auto image = connection.Ask(
            xcb_get_image_reply,
            xcb_get_image(connection.Raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(line.x()),
                          int16_t(line.y()), uint16_t(line.width()), uint16_t(line.height()), ~0u));
    if (!image)
        return {};
    return FrameProbe::AlphaOfImage(xcb_get_image_data(image.get()),
                                    xcb_get_image_data_length(image.get()), image->depth,
                                    line.width() * line.height(), connection.ImageLsbFirst());
}

WindowGeometry GeometryOf(const xcb_get_geometry_reply_t &reply)
{
    return WindowGeometry{reply.x,    reply.y, reply.width, reply.height, reply.border_width,
                          reply.depth};
}

} // namespace

FrameReplies ReadFrame(const Connection &connection, xcb_window_t client)
{
    xcb_connection_t *c = connection.Raw();
    FrameReplies replies;
    const auto attributes
            = connection.Ask(xcb_get_window_attributes_reply, xcb_get_window_attributes(c, client));
    replies.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    if (!replies.viewable)
        return replies;
    replies.extents = connection.Property(client, connection.Atom(AtomName::NetFrameExtents),
                                          XCB_ATOM_CARDINAL);
    // Four items end the search here, with reparented, topWindow and geometryRead still at their
    // defaults even if the client stands in a frame window.
    if (FrameProbe::FromExtents(replies.extents))
        return replies;

    // The child of the root that holds the client.
    xcb_window_t top = client;
    xcb_window_t root = XCB_NONE;
    for (;;) {
        const auto tree = connection.Ask(xcb_query_tree_reply, xcb_query_tree(c, top));
        if (!tree)
            return replies;
        root = tree->root;
        // A client 5 inside a window 8 inside the root makes top go from 5 to 8 and stop there,
        // which gives reparented as true.
        if (tree->parent == root || tree->parent == XCB_NONE)
            break;
        top = tree->parent;
    }
    replies.reparented = top != client;
    replies.topWindow = top;
    if (!replies.reparented) {
        // A manager that frames no window may draw a border as the client's
        // own X border (e.g. bspwm).
        const auto own = connection.Ask(xcb_get_geometry_reply, xcb_get_geometry(c, client));
        if (!own)
            return replies;
        replies.geometryRead = true;
        replies.client = GeometryOf(*own);
        return replies;
    }
    const auto outer = connection.Ask(xcb_get_geometry_reply, xcb_get_geometry(c, top));
    const auto inner = connection.Ask(xcb_get_geometry_reply, xcb_get_geometry(c, client));
    const auto at = connection.Ask(xcb_translate_coordinates_reply,
                                   xcb_translate_coordinates(c, client, root, 0, 0));
    // The three replies count only together: the client's place in the top window is worked out
    // from all of them.
    if (!outer || !inner || !at)
        return replies;
    replies.geometryRead = true;
    replies.top = GeometryOf(*outer);
    replies.client = GeometryOf(*inner);
    replies.clientInRoot = QPoint(at->dst_x, at->dst_y);
    if (replies.top.depth == 32) {
        const QRect inTop
                = FrameProbe::ClientInTop(replies.top, replies.client, replies.clientInRoot);
        replies.alphaRow = AlphaLine(connection, top, FrameProbe::AlphaRowLine(replies.top, inTop));
        replies.alphaColumn
                = AlphaLine(connection, top, FrameProbe::AlphaColumnLine(replies.top, inTop));
    }
    return replies;
}

} // namespace platform_detail::x11
