#pragma once

// Runs the metafile helper for one file under resource limits and a wall-clock timeout.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "Format.h"

#include <stop_token>

namespace tintwell::pictures {

struct MetafileLimits {
  int timeoutMs = 5000;
  unsigned long addressSpace = kHelperAddressSpace;
  unsigned cpuSeconds = 5;
  qsizetype maxOutput = 32 << 20;
};

struct MetafileRender {
  QImage image; // raster size, ARGB32_Premultiplied; null when the raster is empty or on error
  QSize natural;
  QString error;
};

// A stop request kills the helper at once; the result then carries kCancelledError.
MetafileRender renderMetafile(const QString &helper, const QByteArray &bytes,
                              qreal devicePixelRatio, const MetafileLimits &limits = {},
                              std::stop_token stop = {});

} // namespace tintwell::pictures
