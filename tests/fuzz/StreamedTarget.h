// The body of the fuzz targets of the streamed decoders (BMP, PNG, TIFF): every input ends in a
// picture of the size asked for or a message, never in a crash, a hang or memory beyond the
// load's budget (the run's -rss_limit_mb and -malloc_limit_mb), whatever pixel count the header
// announces.
#pragma once

#include "Fit.h"
#include "Stream.h"

#include <cstdint>
#include <cstdlib>

template <typename Decoder>
int fuzzStreamedDecoder(Decoder decode, const std::uint8_t *data, std::size_t size) {
  using namespace tintwell::pictures;
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  MemorySource source(bytes);
  QSize asked;
  const StreamResult r = decode(source, [&asked](QSize natural) {
    const FitSize fit = fitToBox(natural.width(), natural.height());
    asked = QSize(fit.width, fit.height).expandedTo(QSize(1, 1));
    return asked;
  });
  if (r.image.isNull() == r.error.isEmpty()) std::abort();
  if (!r.image.isNull() && r.image.size() != workingSize(r.natural, asked)) std::abort();
  return 0;
}
