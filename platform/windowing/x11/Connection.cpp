/*
 * Wraps the X connection of the Qt application. The constructor resolves the atoms once; after
 * that the reading methods send a request through Ask, block for its reply and turn a failure into
 * an empty list or a zero id. HasProperty and ManagerCheck build on Property, so they share its
 * checks of type and format.
 */
#include "Connection.h"

#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

namespace platform_detail::x11 {

namespace {

// The names of AtomName, in its order.
constexpr const char *AtomNames[] = {
        "_NET_FRAME_EXTENTS",       "_NET_REQUEST_FRAME_EXTENTS", "_NET_SUPPORTED",
        "_NET_SUPPORTING_WM_CHECK", "_NET_WM_WINDOW_OPACITY",     "_NET_ACTIVE_WINDOW",
};

// The application's connection, owned by the application object: it goes
// when the application does.
class ApplicationConnection : public QObject
{
public:
    ApplicationConnection(QObject *application, xcb_connection_t *connection)
        : QObject(application), connection(connection)
    { }
    Connection connection;
};

} // namespace

Connection::Connection(xcb_connection_t *connection) : m_connection(connection)
{
    // Ties the name table to the size of m_atoms. The order is not checked here: Atom indexes by
    // the value of AtomName, so a new name takes the same position in both lists.
    static_assert(std::size(AtomNames) == std::tuple_size_v<decltype(m_atoms)>);
    std::array<xcb_intern_atom_cookie_t, std::size(AtomNames)> cookies;
    // All requests go out before the first reply is awaited; asking and waiting in a single loop
    // would cost a round trip per atom.
    for (size_t i = 0; i < cookies.size(); ++i)
        cookies[i]
                = xcb_intern_atom(connection, false, uint16_t(strlen(AtomNames[i])), AtomNames[i]);
    for (size_t i = 0; i < cookies.size(); ++i) {
        const auto reply = Ask(xcb_intern_atom_reply, cookies[i]);
        // A failed request leaves XCB_ATOM_NONE in its slot, so Atom can return 0.
        m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

Connection *Connection::OfApplication()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    // Turns null when the application deletes its child, so an application created later gets a
    // connection of its own.
    static QPointer<ApplicationConnection> current;
    if (!current || current->connection.Raw() != x11->connection())
        current = new ApplicationConnection(qGuiApp, x11->connection());
    return &current->connection;
}

QList<uint32_t> Connection::Property(xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type) const
{
    QList<uint32_t> items;
    // The length counts 32-bit units: at most 1024 items are read, and any beyond them are left
    // out.
    const auto reply = Ask(xcb_get_property_reply,
                           xcb_get_property(m_connection, false, window, property, type, 0, 1024));
    if (reply && reply->format == 32 && reply->type == type) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        // The value length is in bytes: 16 bytes make 4 items.
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            items.append(data[i]);
    }
    return items;
}

bool Connection::HasProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    return !Property(window, property, type).isEmpty();
}

xcb_window_t Connection::Root(xcb_window_t window) const
{
    const auto geometry = Ask(xcb_get_geometry_reply, xcb_get_geometry(m_connection, window));
    return geometry ? geometry->root : xcb_window_t(XCB_NONE);
}

xcb_window_t Connection::ManagerCheck(xcb_window_t root) const
{
    const QList<uint32_t> check
            = Property(root, Atom(AtomName::NetSupportingWmCheck), XCB_ATOM_WINDOW);
    return check.isEmpty() ? xcb_window_t(XCB_NONE) : check.first();
}

bool Connection::ImageLsbFirst() const
{
    // Read from the setup data received when the connection was made, so it costs no round trip.
    return xcb_get_setup(m_connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

} // namespace platform_detail::x11
