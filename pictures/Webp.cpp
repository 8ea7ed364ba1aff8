// WebP through libwebp: the header through WebPGetFeatures, the pixels through the incremental
// decoder with libwebp's scaling, a chunk of the file at a time (so that a cancelled load stops
// soon), written straight into the shown image's rows. An animation goes through the demuxer:
// its first frame, scaled by the canvas's ratio, lands where the canvas puts it, on transparent.

#include "Webp.h"

#include "Format.h"
#include "Loaded.h"

#include <QImage>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

namespace tintwell::pictures {
namespace {

// QImage's ARGB32_Premultiplied as bytes in memory, in libwebp's terms.
constexpr WEBP_CSP_MODE kPremultipliedArgb32 =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;

// How much of the file the decoder gets between two looks at the stop token.
constexpr std::size_t kChunkBytes = 256 << 10;

// libwebp's bitstream formats (WebPBitstreamFeatures::format).
constexpr int kLossy = 1;
constexpr int kLossless = 2;

QString damaged(const char *why) {
  return QStringLiteral("The WebP picture is damaged: %1.").arg(QLatin1String(why));
}

QString cutShort() {
  return damaged("the file is cut short");
}

QString notEnoughMemory() {
  return QLatin1String(kNotEnoughMemoryError);
}

QString failure(VP8StatusCode status) {
  switch (status) {
  case VP8_STATUS_OUT_OF_MEMORY: return notEnoughMemory();
  case VP8_STATUS_UNSUPPORTED_FEATURE:
    return QStringLiteral("The WebP picture uses a feature that cannot be shown.");
  case VP8_STATUS_SUSPENDED:
  case VP8_STATUS_NOT_ENOUGH_DATA: return cutShort();
  default: return damaged("its data cannot be decoded");
  }
}

// The bytes libwebp holds for a whole picture (or frame) of these features while it decodes,
// whatever size it is shown at: a lossless picture's pixels as ARGB; a lossy one's alpha plane
// and, unless its own lossless coding is of the simplest kind, that coding's pixels as ARGB too.
// Measured with libwebp 1.2 at 4000 by 3000 pixels: 46 MB lossless; with transparency, 23 MB
// for a few levels of alpha, 58 MB for alpha that varies from pixel to pixel; nothing that grows
// for a lossy picture without transparency.
std::int64_t wholePictureBytes(const WebPBitstreamFeatures &f) {
  const std::int64_t pixels = std::int64_t(f.width) * f.height;
  if (f.format == kLossless) return pixels * 4;
  if (f.format == kLossy && f.has_alpha) return pixels * 5;
  return 0;
}

QString tooMuchMemory(const WebPBitstreamFeatures &f, std::int64_t need, std::size_t limit) {
  return QStringLiteral("The WebP picture is too large to decode: at %1 by %2 pixels, its %3 needs "
                        "%4 MB of working memory, more than a picture may use (%5 MB).")
      .arg(f.width)
      .arg(f.height)
      .arg(f.format == kLossless ? QLatin1String("lossless data") : QLatin1String("transparency"))
      .arg((need + (1 << 20) - 1) >> 20)
      .arg(limit >> 20);
}

struct DecoderDeleter {
  void operator()(WebPIDecoder *d) const { WebPIDelete(d); }
};
struct DemuxDeleter {
  void operator()(WebPDemuxer *d) const { WebPDemuxDelete(d); }
};

// Where the decoded rows go: `size` pixels from `first`, rows `stride` bytes apart.
struct Destination {
  uchar *first;
  QSize size;
  int stride;
};

struct Decoded {
  VP8StatusCode status = VP8_STATUS_OK;
  int rows = 0; // how many rows from the top are decoded
  bool stopped = false;
};

// Decodes a WebP bitstream (a file, or a frame from the demuxer) scaled to the destination.
Decoded decodeInto(const std::uint8_t *data, std::size_t size, const Destination &to,
                   const std::stop_token &stop) {
  Decoded d;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    d.status = VP8_STATUS_INVALID_PARAM;
    return d;
  }
  config.options.use_scaling = 1;
  config.options.scaled_width = to.size.width();
  config.options.scaled_height = to.size.height();
  config.output.colorspace = kPremultipliedArgb32;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = to.first;
  config.output.u.RGBA.stride = to.stride;
  config.output.u.RGBA.size =
      std::size_t(to.size.height() - 1) * std::size_t(to.stride) + std::size_t(to.size.width()) * 4;
  const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
  if (!decoder) {
    d.status = VP8_STATUS_OUT_OF_MEMORY;
    return d;
  }
  // The data stays where it is: each update hands the decoder a longer piece of it.
  std::size_t given = 0;
  do {
    if (stop.stop_requested()) {
      d.stopped = true;
      return d;
    }
    given = std::min(size, given + kChunkBytes);
    d.status = WebPIUpdate(decoder.get(), data, given);
  } while (d.status == VP8_STATUS_SUSPENDED && given < size);
  WebPIDecGetRGB(decoder.get(), &d.rows, nullptr, nullptr, nullptr);
  d.rows = std::clamp(d.rows, 0, to.size.height());
  return d;
}

// A decode's outcome in the destination: done, or done as far as the data went (the rest of the
// rows mid-grey), or the reason it failed.
QString finishRows(const Decoded &d, const Destination &to) {
  if (d.status == VP8_STATUS_OK) return {};
  if (d.status != VP8_STATUS_SUSPENDED || d.rows == 0) return failure(d.status);
  for (int y = d.rows; y < to.size.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(to.first + std::size_t(y) * std::size_t(to.stride));
    std::fill(row, row + to.size.width(), kUndecodedGrey);
  }
  return {};
}

// features describe the bitstream about to be decoded, at most `memory` bytes of whole-picture
// buffers.
QString decodeChecked(const std::uint8_t *data, std::size_t size,
                      const WebPBitstreamFeatures &features, const Destination &to,
                      const std::stop_token &stop, std::size_t memory, bool *stopped) {
  const std::int64_t need = wholePictureBytes(features);
  if (need > std::int64_t(memory)) return tooMuchMemory(features, need, memory);
  const Decoded d = decodeInto(data, size, to, stop);
  *stopped = d.stopped;
  return d.stopped ? QString() : finishRows(d, to);
}

// The side of the part of the canvas from `from` to `to` (source pixels) on a canvas of `canvas`
// pixels shown `shown` pixels large: [first, end), at least one pixel, inside the shown canvas.
std::pair<int, int> shownSpan(std::int64_t from, std::int64_t to, std::int64_t canvas,
                              std::int64_t shown) {
  const std::int64_t first = std::min(from * shown / canvas, shown - 1);
  const std::int64_t end = std::clamp((to * shown + canvas - 1) / canvas, first + 1, shown);
  return {int(first), int(end)};
}

QString decodeFirstFrame(const QByteArray &bytes, QImage &image, const std::stop_token &stop,
                         std::size_t memory, bool *stopped) {
  const WebPData whole = {reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                          std::size_t(bytes.size())};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  // Partial: a file cut short still gives the frames it holds.
  const std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&whole, &state));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR)
    return state == WEBP_DEMUX_PARSING_HEADER ? cutShort() : damaged("its frames cannot be read");
  const std::int64_t canvasW = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::int64_t canvasH = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
    return state == WEBP_DEMUX_DONE ? damaged("it holds no frame") : cutShort();
  WebPBitstreamFeatures features;
  const VP8StatusCode status =
      WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
  const auto [x0, x1] =
      shownSpan(frame.x_offset, frame.x_offset + std::int64_t(frame.width), canvasW, image.width());
  const auto [y0, y1] = shownSpan(frame.y_offset, frame.y_offset + std::int64_t(frame.height),
                                  canvasH, image.height());
  const std::uint8_t *data = frame.fragment.bytes;
  const std::size_t size = frame.fragment.size;
  WebPDemuxReleaseIterator(&frame);
  if (status != VP8_STATUS_OK) return failure(status);
  const Destination to{image.bits() + std::size_t(y0) * std::size_t(image.bytesPerLine()) +
                           std::size_t(x0) * 4,
                       QSize(x1 - x0, y1 - y0), int(image.bytesPerLine())};
  return decodeChecked(data, size, features, to, stop, memory, stopped);
}

} // namespace

StreamResult decodeWebp(const QByteArray &bytes, const TargetFor &targetFor,
                        const std::stop_token &stop, std::size_t wholePictureMemory) {
  StreamResult r;
  const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
  const std::size_t size = std::size_t(bytes.size());
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status != VP8_STATUS_OK) {
    r.error = status == VP8_STATUS_NOT_ENOUGH_DATA ? cutShort() : damaged("its header is invalid");
    return r;
  }
  if (std::int64_t(features.width) * features.height > kMaxPicturePixels) {
    r.error = tooManyPixels(features.width, features.height);
    return r;
  }
  r.natural = QSize(features.width, features.height);
  const QSize target = targetFor(r.natural);
  QImage image(target, QImage::Format_ARGB32_Premultiplied);
  if (target.isEmpty() || image.isNull()) {
    r.error = notEnoughMemory();
    return r;
  }
  image.fill(Qt::transparent);
  bool stopped = false;
  const QString error =
      features.has_animation
          ? decodeFirstFrame(bytes, image, stop, wholePictureMemory, &stopped)
          : decodeChecked(data, size, features,
                          Destination{image.bits(), target, int(image.bytesPerLine())}, stop,
                          wholePictureMemory, &stopped);
  if (stopped) {
    r.error = QLatin1String(kCancelledError);
    return r;
  }
  if (!error.isEmpty()) {
    r.error = error;
    return r;
  }
  r.image = std::move(image);
  return r;
}

} // namespace tintwell::pictures
