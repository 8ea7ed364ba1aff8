#pragma once

// JPEG decoding through libjpeg(-turbo). Every failure comes back as a message; nothing in here
// exits the process or lets a libjpeg error escape as a jump through C++ frames.

#include "Format.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stop_token>

namespace tintwell::pictures {

struct JpegOptions {
  // The size of the image to return, in display orientation (after EXIF orientation). When it is
  // smaller than the picture, libjpeg decodes at the smallest scale M/8 that still covers it and
  // the result is smooth-scaled to exactly this size. Invalid (the default): natural size.
  QSize targetSize;
  // Computes targetSize from the natural size once the header is read; overrides targetSize.
  std::function<QSize(QSize natural)> targetFor;
  // Pictures with more pixels than this (from the header, before decoding) are refused.
  std::int64_t maxPixels = kMaxPicturePixels;
  // Working memory libjpeg may use for its whole-picture buffers (the coefficients a progressive
  // or multi-scan picture keeps until its last scan): the load's budget. A picture that needs
  // more is refused, whatever its pixel count.
  long maxMemory = long(kLoadMemoryBudget);
  // Decoding stops between rows when this is requested; the result is then an error.
  std::stop_token stop;
  // Progressive pictures with more scans than this are refused (decompression bombs).
  int maxScans = 1000;
  bool applyExifOrientation = true;
};

struct JpegResult {
  QImage image;  // Format_RGB32; null exactly when error is set
  QString error; // one sentence naming the reason
  QSize natural; // size after EXIF orientation; valid whenever the header could be read
};

JpegResult decodeJpeg(const QByteArray &bytes, JpegOptions opts = {});

// The same, reading the JPEG data from a file as it decodes (from its current
// position), so that the compressed data is never held whole in memory.
JpegResult decodeJpegFile(std::FILE *file, JpegOptions opts = {});

// The EXIF orientation (1..8) of a JPEG's first APP1 Exif block, 1 when there is none or it is
// unreadable. Never reads outside the given bytes.
int exifOrientation(const unsigned char *data, std::size_t size);

} // namespace tintwell::pictures
