// A minimal X11 clipboard manager for the end-to-end tests, standing in for
// the one a desktop runs: it owns the CLIPBOARD_MANAGER selection, and when a
// program that owns the clipboard quits and asks it to SAVE_TARGETS, it fetches
// the clipboard's text, takes the clipboard over and serves that text to
// whoever pastes afterwards.
//
// Prints "ready" once it owns CLIPBOARD_MANAGER, and "saved N bytes" after each
// hand-over. Runs until it is killed or the X server goes away.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

struct FreeDeleter {
  void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *conn = nullptr;
xcb_window_t window = XCB_NONE;

xcb_atom_t intern(const char *name) {
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      conn, xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : XCB_NONE;
}

struct Atoms {
  xcb_atom_t clipboard, manager, saveTargets, targets, utf8, text, keeper;
};

void notify(const xcb_selection_request_event_t &req, xcb_atom_t property) {
  xcb_selection_notify_event_t ev{};
  ev.response_type = XCB_SELECTION_NOTIFY;
  ev.time = req.time;
  ev.requestor = req.requestor;
  ev.selection = req.selection;
  ev.target = req.target;
  ev.property = property;
  xcb_send_event(conn, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char *>(&ev));
  xcb_flush(conn);
}

// Asks the clipboard's owner for its text; waits up to 3 s for the answer.
std::optional<std::string> fetchClipboard(const Atoms &a, xcb_timestamp_t time) {
  xcb_convert_selection(conn, window, a.clipboard, a.utf8, a.keeper, time);
  xcb_flush(conn);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    std::unique_ptr<xcb_generic_event_t, FreeDeleter> ev(xcb_poll_for_event(conn));
    if (!ev) {
      if (xcb_connection_has_error(conn)) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if ((ev->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
    const auto *n = reinterpret_cast<xcb_selection_notify_event_t *>(ev.get());
    if (n->requestor != window || n->property == XCB_NONE) return std::nullopt;
    Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
        conn, xcb_get_property(conn, 1, window, a.keeper, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    if (!prop) return std::nullopt;
    return std::string(static_cast<const char *>(xcb_get_property_value(prop.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(prop.get())));
  }
  return std::nullopt;
}

} // namespace

int main() {
  int screenNumber = 0;
  conn = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(conn)) {
    std::fprintf(stderr, "clipboard_keeper: cannot open the X display\n");
    return 2;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screenNumber; ++i)
    xcb_screen_next(&it);
  window = xcb_generate_id(conn);
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, it.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

  const Atoms a{intern("CLIPBOARD"), intern("CLIPBOARD_MANAGER"), intern("SAVE_TARGETS"),
                intern("TARGETS"),   intern("UTF8_STRING"),       intern("STRING"),
                intern("E2E_KEEPER")};
  xcb_set_selection_owner(conn, window, a.manager, XCB_CURRENT_TIME);
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, a.manager), nullptr));
  if (!owner || owner->owner != window) {
    std::fprintf(stderr, "clipboard_keeper: another clipboard manager runs already\n");
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::optional<std::string> kept;
  while (std::unique_ptr<xcb_generic_event_t, FreeDeleter> ev{xcb_wait_for_event(conn)}) {
    if ((ev->response_type & 0x7F) != XCB_SELECTION_REQUEST) continue;
    const auto req = *reinterpret_cast<xcb_selection_request_event_t *>(ev.get());
    xcb_atom_t answer = XCB_NONE;
    if (req.selection == a.manager && req.target == a.saveTargets) {
      // A program is quitting: take its clipboard over.
      kept = fetchClipboard(a, req.time);
      if (kept) {
        xcb_set_selection_owner(conn, window, a.clipboard, XCB_CURRENT_TIME);
        std::printf("saved %zu bytes\n", kept->size());
        std::fflush(stdout);
        answer = req.property;
      }
    } else if (req.selection == a.clipboard && kept) {
      if (req.target == a.targets) {
        const xcb_atom_t offered[] = {a.targets, a.utf8, a.text};
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, req.requestor, req.property, XCB_ATOM_ATOM,
                            32, 3, offered);
        answer = req.property;
      } else if (req.target == a.utf8 || req.target == a.text) {
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, req.requestor, req.property, req.target, 8,
                            static_cast<uint32_t>(kept->size()), kept->data());
        answer = req.property;
      }
    }
    notify(req, answer);
  }
  return 0;
}
