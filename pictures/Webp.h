#pragma once

// WebP through libwebp, read from a source a block at a time and decoded straight to the size it
// is shown at (libwebp's own scaling): a lossy picture of any size costs what its shown size
// costs. A lossless one is the exception: libwebp keeps all of its pixels as ARGB while it decodes
// (4 bytes a pixel) and its compressed data whole, and so it does with a lossy picture's
// transparency (up to 5 bytes a pixel); those buffers are capped by `wholePictureMemory`, and a
// picture that would need more is refused with the figures. An animation shows its first frame
// as its canvas shows it: the file is read up to the end of that frame, no further.

#include "Stream.h"

#include <cstddef>
#include <stop_token>

namespace tintwell::pictures {

// How much of the file the decoder is given between two looks at the stop token.
inline constexpr std::size_t kWebpBlockBytes = 256 << 10;

// The image comes back at targetFor(natural) exactly, ARGB32_Premultiplied. A file cut short
// shows the rows it holds (the rest mid-grey, as a JPEG cut short), or a message when it holds
// none. When `stop` is requested the result is kCancelledError.
StreamResult decodeWebp(ByteSource &source, const TargetFor &targetFor,
                        const std::stop_token &stop = {},
                        std::size_t wholePictureMemory = kJpegCoefficientBudget,
                        std::size_t blockBytes = kWebpBlockBytes);

} // namespace tintwell::pictures
