#pragma once

// Decoding a picture in the calling process: the format is told from the content, the picture is
// decoded, made transparent where the preview's rules say and scaled to the size it is shown at.
// The picture helper (tintwell-picture) runs this inside its sandbox; the program itself never
// does (loadPicture in Picture.h hands files to the helper). The fuzz targets and the decoders'
// tests call it directly. Metafiles are the metafile helper's (tintwell-metafile): here they only
// get a message.

#include "Format.h"
#include "Loaded.h"

#include <QByteArray>

#include <stop_token>

namespace tintwell::pictures {

// An open file of `size` bytes (a regular file; read from offset 0). When `stop` is requested the
// decode ends soon with kCancelledError (the decoders stop between rows). `wholePictureMemory`
// caps the one buffer that grows with the picture, a progressive JPEG's coefficients or a
// lossless WebP's pixels (Webp.h): the helper affords kJpegCoefficientBudget; a process with less
// room (a fuzz target) passes less.
LoadResult decodePictureFile(int fd, qint64 size, qreal devicePixelRatio = 1.0,
                             std::stop_token stop = {},
                             std::size_t wholePictureMemory = kJpegCoefficientBudget);

// The same for a file's content already in memory.
LoadResult decodePictureData(const QByteArray &bytes, qreal devicePixelRatio = 1.0,
                             std::stop_token stop = {},
                             std::size_t wholePictureMemory = kJpegCoefficientBudget);

// The raster a picture of this natural size is drawn at: fitted into the box, times the device
// pixel ratio, at least 1 by 1 (a side that fits to nothing still decodes: the file is checked;
// the image is then dropped).
QSize decodeTarget(QSize natural, qreal devicePixelRatio);

} // namespace tintwell::pictures
