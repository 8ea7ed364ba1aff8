#pragma once

// WebP through libwebp, decoded straight to the size it is shown at (libwebp's own scaling): a
// lossy picture of any size costs what its shown size costs. A lossless one is the exception:
// libwebp keeps all of its pixels as ARGB while it decodes (4 bytes a pixel), and so it does with
// a lossy picture's transparency (up to 5 bytes a pixel); those buffers are capped by
// `wholePictureMemory`, and a picture that would need more is refused with the figures. An
// animation shows its first frame as its canvas shows it. Nothing in here keeps a pointer to the
// bytes beyond the call.

#include "Stream.h"

#include <QByteArray>

#include <cstddef>
#include <stop_token>

namespace tintwell::pictures {

// The image comes back at targetFor(natural) exactly, ARGB32_Premultiplied. A file cut short
// shows the rows it holds (the rest mid-grey, as a JPEG cut short), or a message when it holds
// none. When `stop` is requested the result is kCancelledError.
StreamResult decodeWebp(const QByteArray &bytes, const TargetFor &targetFor,
                        const std::stop_token &stop = {},
                        std::size_t wholePictureMemory = kJpegCoefficientBudget);

} // namespace tintwell::pictures
