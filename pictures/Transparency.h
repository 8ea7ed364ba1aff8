#pragma once

// The bitmap transparency rule, in one place: the colour of a bitmap's bottom-left pixel (white
// for monochrome bitmaps) is transparent wherever it appears. Colours are compared by red, green
// and blue alone; a bitmap's alpha byte is often left undefined by the programs that write it.

#include <QImage>
#include <QRgb>

namespace tintwell::pictures {

// The transparent colour of a bitmap whose bottom-left pixel has this colour.
inline QRgb transparencyKey(QRgb bottomLeft, bool monochrome) {
  return monochrome ? qRgb(255, 255, 255) : bottomLeft;
}

inline bool isKeyColour(QRgb pixel, QRgb key) {
  return ((pixel ^ key) & 0x00FFFFFFu) == 0;
}

// A small picture with the rule applied (for glyphs; the loader applies it while it streams).
QImage withBottomLeftKeyedOut(const QImage &image);

} // namespace tintwell::pictures
