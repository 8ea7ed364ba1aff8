#pragma once

// A helper's side of the protocol (Protocol.h): its start up to the request, its one reply.
// Plain C++.

#include "Protocol.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tintwell::helper {

// Everything a helper does before it decodes: its limits, the test build's switches, the sandbox
// (Sandbox.h), then the program's request on standard input. True with the picture's descriptor
// and the device pixel ratio to decode at; false with the status the helper exits with (after
// replying that the sandbox cannot be set up, after a test switch, or when no request comes:
// the program went away).
bool beginHelper(int argc, char **argv, int &picture, double &devicePixelRatio, int &exitStatus);

// A reply without a picture: why it is not shown (Refused), or which sandbox layer is missing.
// Returns the helper's exit status.
int replyMessage(pictures::protocol::Status status, std::string_view message);

// A picture: its natural size and kind, and the raster (rasterWidth x rasterHeight pixels of 4
// bytes, ARGB32 premultiplied, rows `stride` bytes apart). Returns the helper's exit status.
int replyPicture(pictures::protocol::Kind kind, int naturalWidth, int naturalHeight,
                 int rasterWidth, int rasterHeight, const unsigned char *pixels,
                 std::size_t stride);

} // namespace tintwell::helper
