/*
 * Makes WebP files with libwebp, in memory or straight to disk. encodeWebp produces a still file
 * and is the base for two others: encodeAnimatedWebp hands its output to a muxer frame by frame,
 * and webpAnnouncing cuts the pixel chunk out of it and puts that behind a header of its own. The
 * gradient writers both go through writeGradient, which fills libwebp's pixel buffer directly, so
 * no QImage of that size is needed. The encoders report failure as an empty array or false.
 */
#include "WebpFixtures.h"

#include "Fixtures.h"

#include <QFile>

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>

namespace fixtures {
namespace {

// Least significant byte first, as RIFF wants its sizes: putLe(b, 10, 4) appends 0A 00 00 00. At
// most four bytes, since a larger shift would exceed the width of unsigned.
void putLe(QByteArray &b, unsigned v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    b.append(char((v >> (8 * i)) & 0xFF));
}

// Takes over a buffer that libwebp allocated: the bytes are copied, then the buffer is freed, so
// the caller must not touch or free it afterwards.
QByteArray taken(std::uint8_t *data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  WebPFree(data);
  return bytes;
}

} // namespace

QByteArray encodeWebp(const QImage &image, WebpCoding coding, int quality, int method) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
  config.lossless = coding == WebpCoding::Lossless ? 1 : 0;
  config.quality = float(quality);
  config.method = method;
  config.exact = 1; // keep the colour of transparent pixels: what a hostile file may hold
  picture.use_argb = 1;
  picture.width = argb.width();
  picture.height = argb.height();
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  // ARGB32 in memory on a little-endian machine: B, G, R, A.
  const bool imported = WebPPictureImportBGRA(&picture, argb.constBits(), int(argb.bytesPerLine()));
  const bool ok = imported && WebPEncode(&config, &picture);
  // The encoded bytes live in the writer, not in the picture, so the picture can go before the
  // outcome is looked at.
  WebPPictureFree(&picture);
  if (!ok) {
    WebPMemoryWriterClear(&writer);
    return {};
  }
  return taken(writer.mem, writer.size);
}

QByteArray encodeAnimatedWebp(QSize canvas, const std::vector<WebpFrame> &frames,
                              WebpCoding coding) {
  WebPMux *mux = WebPMuxNew();
  if (!mux) return {};
  std::vector<QByteArray> bitstreams;
  bool ok = true;
  for (const WebpFrame &f : frames) {
    bitstreams.push_back(encodeWebp(f.image, coding));
    WebPMuxFrameInfo info;
    std::memset(&info, 0, sizeof info);
    info.bitstream.bytes = reinterpret_cast<const std::uint8_t *>(bitstreams.back().constData());
    info.bitstream.size = std::size_t(bitstreams.back().size());
    info.x_offset = f.at.x();
    info.y_offset = f.at.y();
    info.duration = 100;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = WEBP_MUX_BLEND;
    // The last argument makes the muxer copy the bitstream. After one failure, ok keeps later
    // frames from being pushed.
    ok = ok && WebPMuxPushFrame(mux, &info, 1) == WEBP_MUX_OK;
  }
  const WebPMuxAnimParams params = {0x00000000, 0};
  ok = ok && WebPMuxSetCanvasSize(mux, canvas.width(), canvas.height()) == WEBP_MUX_OK &&
       WebPMuxSetAnimationParams(mux, &params) == WEBP_MUX_OK;
  WebPData out = {nullptr, 0};
  ok = ok && WebPMuxAssemble(mux, &out) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  if (!ok) {
    WebPDataClear(&out);
    return {};
  }
  QByteArray bytes(reinterpret_cast<const char *>(out.bytes), qsizetype(out.size));
  WebPDataClear(&out);
  return bytes;
}

namespace {

bool writeGradient(const QString &path, int width, int height, bool lossless) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInitInternal(&config, WEBP_PRESET_DEFAULT, 50, WEBP_ENCODER_ABI_VERSION) ||
      !WebPPictureInit(&picture))
    return false;
  config.lossless = lossless ? 1 : 0;
  config.method = 0;
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  // The buffer is sized from width, height and use_argb, so those must be set first.
  if (!WebPPictureAlloc(&picture)) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.argb[std::size_t(y) * std::size_t(picture.argb_stride) + std::size_t(x)] =
          gradientAt(x, y, width, height);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  QFile f(path);
  // The file is opened only once encoding has succeeded, and a short write counts as failure.
  const bool ok = encoded && f.open(QIODevice::WriteOnly) &&
                  f.write(reinterpret_cast<const char *>(writer.mem), qint64(writer.size)) ==
                      qint64(writer.size);
  WebPMemoryWriterClear(&writer);
  return ok;
}

} // namespace

bool writeGradientWebp(const QString &path, int width, int height) {
  return writeGradient(path, width, height, false);
}

bool writeGradientWebpLossless(const QString &path, int width, int height) {
  return writeGradient(path, width, height, true);
}

QByteArray webpAnnouncing(int width, int height) {
  // A 1 by 1 lossless picture's VP8L chunk, after a VP8X chunk that announces the canvas.
  QImage one(1, 1, QImage::Format_ARGB32);
  one.fill(Qt::white);
  const QByteArray pixel = encodeWebp(one, WebpCoding::Lossless);
  // The first 12 bytes are "RIFF", the size and "WEBP"; what follows is the chunk with its own
  // header.
  const QByteArray vp8l = pixel.mid(12);
  QByteArray chunks("VP8X");
  putLe(chunks, 10, 4);
  putLe(chunks, 0, 4); // no flags
  // Sides are stored less one in three bytes, so 1 becomes 0 and 2^24 becomes FF FF FF.
  putLe(chunks, unsigned(width - 1), 3);
  putLe(chunks, unsigned(height - 1), 3);
  chunks += vp8l;
  QByteArray file("RIFF");
  // The RIFF size leaves out its own first eight bytes but counts the "WEBP" that follows.
  putLe(file, unsigned(4 + chunks.size()), 4);
  return file + "WEBP" + chunks;
}

} // namespace fixtures
