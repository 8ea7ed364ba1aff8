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
//
//   e2e_wl_seat drag X0 Y0 X1 Y1 STEPS
//
// drags instead, with a virtual mouse of its own: presses the left button at
// X0,Y0 (output pixels of a 1280x1024 output), moves to X1,Y1 in STEPS moves
// at 60 a second, and releases it there. The compositor's own cursor
// commands warp the pointer without the moves a held button needs.
#include "virtual-keyboard-client.h"
#include "virtual-pointer-client.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

std::uint32_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

int drag(wl_display *display, char **argv) {
  constexpr std::uint32_t kWidth = 1280, kHeight = 1024;
  const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]);
  const int x1 = std::atoi(argv[4]), y1 = std::atoi(argv[5]);
  const int steps = std::max(1, std::atoi(argv[6]));
  zwlr_virtual_pointer_v1 *mouse =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
  const auto moveTo = [&](int x, int y) {
    zwlr_virtual_pointer_v1_motion_absolute(mouse, nowMs(), static_cast<std::uint32_t>(x),
                                            static_cast<std::uint32_t>(y), kWidth, kHeight);
    zwlr_virtual_pointer_v1_frame(mouse);
    wl_display_roundtrip(display);
  };
  const auto button = [&](bool down) {
    zwlr_virtual_pointer_v1_button(mouse, nowMs(), BTN_LEFT,
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED
                                        : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(mouse);
    wl_display_roundtrip(display);
  };
  moveTo(x0, y0);
  usleep(50000);
  button(true);
  for (int i = 1; i <= steps; ++i) {
    usleep(1000000 / 60);
    moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }
  usleep(50000);
  button(false);
  zwlr_virtual_pointer_v1_destroy(mouse);
  return wl_display_roundtrip(display) < 0 ? fail("the compositor went away") : 0;
}

} // namespace

int main(int argc, char **argv) {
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
  if (argc == 7 && std::string_view(argv[1]) == "drag") return drag(display, argv);
  if (argc != 1) return fail("usage: e2e_wl_seat [drag X0 Y0 X1 Y1 STEPS]");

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
