// The input devices of a desktop for the Wayland end-to-end tests: a headless
// compositor has no keyboard and no mouse, so its seat offers neither to the
// windows, and a window without a keyboard is never active (a click then moves
// no focus and commits no field). This helper adds a virtual mouse and a
// virtual keyboard to the seat and keeps them there while it runs; the tests
// move and click the mouse with the compositor's own commands (swaymsg seat
// cursor) and type with wtype, which brings a keyboard of its own each call.
//
// Prints "ready" once both devices exist. Runs until it is killed or the
// compositor goes away.
#include "virtual-keyboard-client.h"
#include "virtual-pointer-client.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

wl_seat *seat = nullptr;
zwlr_virtual_pointer_manager_v1 *pointers = nullptr;
zwp_virtual_keyboard_manager_v1 *keyboards = nullptr;

void announce(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
  const std::string_view iface(interface);
  if (iface == wl_seat_interface.name && !seat)
    seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  else if (iface == zwlr_virtual_pointer_manager_v1_interface.name)
    pointers = static_cast<zwlr_virtual_pointer_manager_v1 *>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (iface == zwp_virtual_keyboard_manager_v1_interface.name)
    keyboards = static_cast<zwp_virtual_keyboard_manager_v1 *>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void withdraw(void *, wl_registry *, uint32_t) {}

// A keymap with a single key; this keyboard never types, wtype brings its own.
constexpr std::string_view kKeymap =
    "xkb_keymap {\n"
    "xkb_keycodes \"e2e\" { minimum = 8; maximum = 255; <K1> = 9; };\n"
    "xkb_types \"e2e\" { include \"complete\" };\n"
    "xkb_compatibility \"e2e\" { include \"complete\" };\n"
    "xkb_symbols \"e2e\" { key <K1> { [ Escape ] }; };\n"
    "};\n";

int fail(const char *why) {
  std::fprintf(stderr, "e2e_wl_seat: %s\n", why);
  return 2;
}

} // namespace

int main() {
  wl_display *display = wl_display_connect(nullptr);
  if (!display) return fail("cannot connect to the Wayland compositor");
  wl_registry *registry = wl_display_get_registry(display);
  static const wl_registry_listener listener{announce, withdraw};
  wl_registry_add_listener(registry, &listener, nullptr);
  wl_display_roundtrip(display);
  if (!seat) return fail("the compositor offers no seat");
  if (!pointers)
    return fail("the compositor offers no virtual pointers (zwlr_virtual_pointer_manager_v1)");
  if (!keyboards)
    return fail("the compositor offers no virtual keyboards (zwp_virtual_keyboard_manager_v1)");

  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);

  const int fd = memfd_create("e2e-keymap", MFD_CLOEXEC);
  if (fd < 0) return fail("memfd_create failed");
  const std::size_t size = kKeymap.size() + 1; // with the terminating NUL
  if (write(fd, kKeymap.data(), kKeymap.size()) != static_cast<ssize_t>(kKeymap.size()) ||
      write(fd, "", 1) != 1)
    return fail("cannot write the keymap");
  zwp_virtual_keyboard_v1 *keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboards, seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<uint32_t>(size));
  if (wl_display_roundtrip(display) < 0) return fail("the compositor refused the devices");
  close(fd);

  std::printf("ready\n");
  std::fflush(stdout);
  while (wl_display_dispatch(display) != -1) {
  }
  return 0;
}
