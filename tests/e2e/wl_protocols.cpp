// The interface tables that wayland-scanner generates for e2e_wl_seat's two
// protocols, compiled as C++ (the project has no C compiler): the headers go
// first, so that the tables are the ones they declare.
#include "virtual-keyboard-client.h"
#include "virtual-pointer-client.h"

#pragma GCC diagnostic ignored "-Wattributes"
#include "virtual-keyboard-protocol.c"
#include "virtual-pointer-protocol.c"
