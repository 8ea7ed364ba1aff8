/*
 * Decodes a resource held whole in memory, choosing the decoder by its content, not its name.
 * Decoder errors are dropped, so a caller sees just a null image.
 */
#include "Bundled.h"

#include "Format.h"
#include "Jpeg.h"
#include "Stream.h"

#include <QFile>

namespace tintwell::pictures {

QImage bundledPicture(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
  switch (sniff(data, std::size_t(bytes.size()))) {
  case Format::Png: {
    MemorySource source(bytes);
    // Asking for the natural size avoids scaling.
    const auto ownSize = [](QSize natural) { return natural; };
    return decodePng(source, ownSize).image;
  }
  case Format::Jpeg: return decodeJpeg(bytes).image;
  default: return {};
  }
}

} // namespace tintwell::pictures
