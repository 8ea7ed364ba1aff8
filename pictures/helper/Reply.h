#pragma once

// A helper's side of the protocol (Protocol.h): reading its arguments, writing its one reply.
// Plain C++.

#include "Protocol.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tintwell::helper {

// Waits for the program's request on standard input: the picture's descriptor and the device
// pixel ratio. False when none comes (the program went away) or it is malformed.
bool receiveRequest(int &picture, double &devicePixelRatio);

// A reply without a picture: why it is not shown (Refused), or which sandbox layer is missing.
// Returns the helper's exit status.
int replyMessage(pictures::protocol::Status status, std::string_view message);

// A picture: its natural size and kind, and the raster (rasterWidth x rasterHeight pixels of 4
// bytes, ARGB32 premultiplied, rows `stride` bytes apart). Returns the helper's exit status.
int replyPicture(pictures::protocol::Kind kind, int naturalWidth, int naturalHeight,
                 int rasterWidth, int rasterHeight, const unsigned char *pixels,
                 std::size_t stride);

} // namespace tintwell::helper
