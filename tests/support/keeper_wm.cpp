// A window manager that behaves towards X windows as sway's X window manager
// does, in what decides where the keys go: it focuses each window as it maps
// it and shows it active (_NET_ACTIVE_WINDOW), carries out no activation a
// program asks for (it announces _NET_ACTIVE_WINDOW but ignores the
// requests), and lets a focus a program sets stand in X while it keeps
// showing its own choice active, where sway keeps giving that window its
// keyboard. No frames; a window stands where it asks. Runs until killed:
//   keeper_wm   (on $DISPLAY; exits with 77 where another manager runs)

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

xcb_atom_t Intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

int main()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "keeper_wm: no display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t redirect
            = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t *error = xcb_request_check(
                c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &redirect))) {
        free(error);
        fprintf(stderr, "keeper_wm: another window manager runs\n");
        return 77;
    }
    const xcb_atom_t active = Intern(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t supported = Intern(c, "_NET_SUPPORTED");
    const xcb_atom_t check = Intern(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t self = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, self, root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    for (xcb_window_t window : {root, self})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, check, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 1, &active);
    xcb_flush(c);

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t *>(event)->window;
            xcb_map_window(c, window);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1,
                                &window);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto *request = reinterpret_cast<xcb_configure_request_event_t *>(event);
            // The values asked for, in the order of their mask bits.
            uint32_t values[7];
            int n = 0;
            const uint16_t mask = request->value_mask;
            if (mask & XCB_CONFIG_WINDOW_X)
                values[n++] = uint32_t(request->x);
            if (mask & XCB_CONFIG_WINDOW_Y)
                values[n++] = uint32_t(request->y);
            if (mask & XCB_CONFIG_WINDOW_WIDTH)
                values[n++] = request->width;
            if (mask & XCB_CONFIG_WINDOW_HEIGHT)
                values[n++] = request->height;
            if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
                values[n++] = request->border_width;
            if (mask & XCB_CONFIG_WINDOW_SIBLING)
                values[n++] = request->sibling;
            if (mask & XCB_CONFIG_WINDOW_STACK_MODE)
                values[n++] = request->stack_mode;
            xcb_configure_window(c, request->window, mask, values);
            break;
        }
        default:
            // Activation requests among the rest: none is carried out.
            break;
        }
        free(event);
        xcb_flush(c);
    }
    return 0;
}
