// An X client of a test's own: finds top-level windows by their title and
// clicks in them with events sent through the X server, as a person's
// clicks come (a window that a modal window blocks does not take them).
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace xtest {

class XClient {
 public:
  XClient() : conn_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(conn_) == 0)
      root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
  }
  ~XClient() { xcb_disconnect(conn_); }
  bool Connected() const { return root_ != 0; }

  // The shown top-level window of that title (0 when there is none).
  xcb_window_t FindWindow(const std::string& title) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
    if (tree == nullptr) return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, children[i]), nullptr);
      const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      if (!shown) continue;
      xcb_get_property_reply_t* name = xcb_get_property_reply(
          conn_, xcb_get_property(conn_, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
          nullptr);
      if (name == nullptr) continue;
      std::string text(static_cast<const char*>(xcb_get_property_value(name)),
                       size_t(xcb_get_property_value_length(name)));
      if (text == title) found = children[i];
      free(name);
    }
    free(tree);
    return found;
  }

  // Width and height of a window (0, 0 when it is gone).
  std::pair<int, int> Size(xcb_window_t window) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
    if (g == nullptr) return {0, 0};
    std::pair<int, int> size{g->width, g->height};
    free(g);
    return size;
  }

  // A left click at (x, y) of the window, as the server would report it;
  // clicks clicks in a row (2: a double click).
  void Click(xcb_window_t window, int x, int y, int clicks = 1) {
    for (int i = 0; i < clicks; ++i) Press(window, x, y);
    xcb_flush(conn_);
  }

 private:
  void Press(xcb_window_t window, int x, int y) {
    for (uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
      xcb_button_press_event_t e{};
      e.response_type = type;
      e.detail = 1;
      e.time = XCB_CURRENT_TIME;
      e.root = root_;
      e.event = window;
      e.event_x = int16_t(x);
      e.event_y = int16_t(y);
      e.root_x = int16_t(x);
      e.root_y = int16_t(y);
      e.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
      e.same_screen = 1;
      // No event mask: the event goes to the client that made the window.
      xcb_send_event(conn_, 0, window, 0, reinterpret_cast<const char*>(&e));
    }
  }

  xcb_connection_t* conn_;
  xcb_window_t root_ = 0;
};

}  // namespace xtest
