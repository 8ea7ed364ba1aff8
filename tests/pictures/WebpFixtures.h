#pragma once

// WebP files made at run time with libwebp's encoder and muxer, for the WebP tests and the fuzz
// seeds.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

namespace fixtures {

enum class WebpCoding { Lossy, Lossless };

// The picture as a still WebP file (alpha kept where the picture has any); method is libwebp's
// effort, from 0 (fastest) to 6.
QByteArray encodeWebp(const QImage &image, WebpCoding coding, int quality = 90, int method = 4);

// An animation on a canvas of `canvas` pixels: each frame's picture at its place on the canvas
// (even coordinates: the format stores offsets halved), 100 ms each, blended over what is there.
struct WebpFrame {
  QImage image;
  QPoint at;
};
QByteArray encodeAnimatedWebp(QSize canvas, const std::vector<WebpFrame> &frames,
                              WebpCoding coding);

// The large gradient of Fixtures.h (gradientAt) as a WebP file, encoded at libwebp's fastest.
bool writeGradientWebp(const QString &path, int width, int height);
bool writeGradientWebpLossless(const QString &path, int width, int height);

// A still WebP file of the extended format (VP8X) whose header announces a canvas of any size
// (up to 2^24 a side), whatever the picture inside holds.
QByteArray webpAnnouncing(int width, int height);

} // namespace fixtures
