/*
 * Copies a picture to ARGB32 and zeroes each pixel whose colour matches the key from its
 * bottom-left corner.
 */
#include "Transparency.h"

namespace tintwell::pictures {

QImage withBottomLeftKeyedOut(const QImage &image) {
  // Read from the original, as the ARGB32 copy no longer tells one-bit pictures apart.
  const bool monochrome =
      image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
  QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
  // A null or empty picture has no corner pixel.
  if (keyed.isNull() || keyed.width() == 0 || keyed.height() == 0) return keyed;
  const QRgb key = transparencyKey(keyed.pixel(0, keyed.height() - 1), monochrome);
  for (int y = 0; y < keyed.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x)
      if (isKeyColour(row[x], key)) row[x] = 0;
  }
  return keyed;
}

} // namespace tintwell::pictures
