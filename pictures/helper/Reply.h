#pragma once

// A helper's side of the protocol (Protocol.h): reading its arguments, writing its one reply.
// Plain C++.

#include "Protocol.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tintwell::helper {

// The device pixel ratio from the command line (the program writes it with "%a"); 0 when the text
// is not a number.
double parseRatio(const char *text);

// A reply without a picture: why it is not shown (Refused), or which sandbox layer is missing.
// Returns the helper's exit status.
int replyMessage(pictures::protocol::Status status, std::string_view message);

// A picture: its natural size and kind, and the raster (rasterWidth x rasterHeight pixels of 4
// bytes, ARGB32 premultiplied, rows `stride` bytes apart). Returns the helper's exit status.
int replyPicture(pictures::protocol::Kind kind, int naturalWidth, int naturalHeight,
                 int rasterWidth, int rasterHeight, const unsigned char *pixels,
                 std::size_t stride);

} // namespace tintwell::helper
