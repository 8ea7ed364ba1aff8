// WebP through libwebp, read from a ByteSource a block at a time and never held whole beyond what
// libwebp itself keeps whole (lossless data, a lossy picture's transparency): the header through
// WebPGetFeatures on the file's first bytes, the pixels through the incremental decoder with
// libwebp's scaling, fed a block at a time (so that a cancelled load stops soon), written
// straight into the shown image's rows. An animation goes through the demuxer, given the file's
// start up to the end of its first frame: that frame, scaled by the canvas's ratio, lands where
// the canvas puts it, on transparent.

#include "Webp.h"

#include "Format.h"
#include "Loaded.h"

#include <QImage>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace tintwell::pictures {
namespace {

// QImage's ARGB32_Premultiplied as bytes in memory, in libwebp's terms.
constexpr WEBP_CSP_MODE kPremultipliedArgb32 =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_bgrA : MODE_Argb;

// libwebp's bitstream formats (WebPBitstreamFeatures::format).
constexpr int kLossy = 1;
constexpr int kLossless = 2;

// The container: a RIFF header ("RIFF", size, "WEBP"), then chunks (a tag, a size, the payload
// padded to an even length). The extended format's first chunk, VP8X, holds the flags.
constexpr std::int64_t kRiffHeaderBytes = 12;
constexpr std::int64_t kChunkHeaderBytes = 8;
constexpr std::int64_t kVp8xChunkBytes = kChunkHeaderBytes + 10;
constexpr unsigned char kAnimationFlag = 0x02;

// What WebPGetFeatures needs of the image's own chunk: its header and the bitstream's first
// bytes (a lossy frame header is 10 bytes, a lossless one 5).
constexpr std::int64_t kImageHeadBytes = 64;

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

// Walks a run of chunks from `at` to `end` (or the source's end), reading their headers a block
// at a time, and calls visit(tag, chunk offset, payload size) for each until it returns false.
// Returns where the walk stopped: the offset of the chunk visit declined, or past the last chunk
// (beyond `end` when that chunk claims more than there is). The stop token is looked at once a
// block.
template <typename Visit>
std::int64_t walkChunks(ByteSource &source, std::int64_t at, std::int64_t end,
                        const std::stop_token &stop, Visit visit) {
  end = std::min(end, source.size());
  std::vector<std::uint8_t> block(64 << 10);
  std::int64_t blockAt = 0, blockSize = 0;
  while (at + kChunkHeaderBytes <= end) {
    if (at < blockAt || at + kChunkHeaderBytes > blockAt + blockSize) {
      if (stop.stop_requested()) return at;
      blockAt = at;
      blockSize = source.readAt(at, block.data(), std::int64_t(block.size()));
      if (blockSize < kChunkHeaderBytes) return at;
    }
    const std::uint8_t *header = block.data() + (at - blockAt);
    const std::int64_t payload = le32(header, 4);
    if (!visit(header, at, payload)) return at;
    at += kChunkHeaderBytes + payload + (payload & 1);
  }
  return at;
}

bool isTag(const std::uint8_t *header, const char *tag) {
  return std::memcmp(header, tag, 4) == 0;
}

// The first bytes of a file of the extended format (RIFF header and VP8X chunk), or fewer.
struct Head {
  std::uint8_t bytes[kRiffHeaderBytes + kVp8xChunkBytes] = {};
  std::int64_t size = 0;
  bool extended() const {
    return size == std::int64_t(sizeof bytes) && isTag(bytes, "RIFF") &&
           isTag(bytes + kRiffHeaderBytes, "VP8X");
  }
  bool animated() const { return extended() && (bytes[kRiffHeaderBytes + 8] & kAnimationFlag); }
  // Where the RIFF data ends by its own account.
  std::int64_t riffEnd() const { return kChunkHeaderBytes + std::int64_t(le32(bytes, 4)); }
};

struct Header {
  VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
  WebPBitstreamFeatures features{};
  Head head;
  bool alphaChunk = false; // an ALPH chunk precedes the image (a lossy picture's transparency)
};

// The header through WebPGetFeatures. It needs the file's first bytes and, in the extended
// format, the image chunk's first bytes, which may come after chunks of any size (an ICC profile,
// a lossy picture's transparency): those are stepped over here rather than read, and
// WebPGetFeatures is given the RIFF header and VP8X chunk followed by the image chunk's start.
Header readHeader(ByteSource &source, const std::stop_token &stop) {
  Header h;
  h.head.size = source.readAt(0, h.head.bytes, std::int64_t(sizeof h.head.bytes));
  std::vector<std::uint8_t> given(h.head.bytes,
                                  h.head.bytes + std::max<std::int64_t>(h.head.size, 0));
  std::int64_t imageAt = h.head.size;
  if (h.head.extended() && !h.head.animated()) {
    const auto beforeTheImage = [&h](const std::uint8_t *tag, std::int64_t, std::int64_t) {
      if (isTag(tag, "VP8 ") || isTag(tag, "VP8L")) return false;
      h.alphaChunk = h.alphaChunk || isTag(tag, "ALPH");
      return true;
    };
    imageAt = walkChunks(source, std::int64_t(sizeof h.head.bytes), h.head.riffEnd(), stop,
                         beforeTheImage);
    if (imageAt > h.head.riffEnd()) { // a chunk before the image overruns the file's own size
      h.status = VP8_STATUS_BITSTREAM_ERROR;
      return h;
    }
  }
  std::uint8_t image[kImageHeadBytes];
  const std::int64_t got = source.readAt(imageAt, image, kImageHeadBytes);
  given.insert(given.end(), image, image + std::max<std::int64_t>(got, 0));
  h.status = WebPGetFeatures(given.data(), given.size(), &h.features);
  return h;
}

// The bytes libwebp holds for a whole picture (or frame) of these features while it decodes,
// whatever size it is shown at: a lossless picture's pixels as ARGB; a lossy one's alpha plane
// and, unless its own lossless coding is of the simplest kind, that coding's pixels as ARGB too.
// Measured with libwebp 1.2 at 4000 by 3000 pixels: 46 MB lossless; with transparency, 23 MB
// for a few levels of alpha, 58 MB for alpha that varies from pixel to pixel; nothing that grows
// for a lossy picture without transparency.
std::int64_t wholePictureBytes(const WebPBitstreamFeatures &f, bool alphaChunk) {
  const std::int64_t pixels = std::int64_t(f.width) * f.height;
  if (f.format == kLossless) return pixels * 4;
  if (f.format == kLossy && (f.has_alpha || alphaChunk)) return pixels * 5;
  return 0;
}

QString tooMuchMemory(const WebPBitstreamFeatures &f, bool alphaChunk, std::int64_t need,
                      std::size_t limit) {
  const QLatin1String what = f.format == kLossless       ? QLatin1String("lossless data")
                             : f.has_alpha || alphaChunk ? QLatin1String("transparency")
                                                         : QLatin1String("compressed data");
  return QStringLiteral("The WebP picture is too large to decode: at %1 by %2 pixels, its %3 needs "
                        "%4 MB of working memory, more than a picture may use (%5 MB).")
      .arg(f.width)
      .arg(f.height)
      .arg(what)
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

// A bitstream in the source: a file, or an animation's frame (its ALPH and image chunks).
struct Bitstream {
  std::int64_t at = 0;
  std::int64_t size = 0;
};

// Decodes a bitstream scaled to the destination, reading it a block at a time. A bitstream the
// decoder keeps whole anyway (`heldWhole`) is read into one buffer of its size that the decoder
// decodes from where it is (WebPIUpdate); any other is handed over a block at a time for the
// decoder to copy what it still needs (WebPIAppend), which would copy a kept bitstream again at
// every block. Measured with libwebp 1.2 on a 33 MB lossless file of 3400 by 3400 pixels of
// noise: 0.8 s and 78 MB of peak growth (46 MB of pixels, the file's 33 MB) this way, 12.2 s and
// 111 MB with WebPIAppend; a 29 MB lossy file of the same noise grows the peak by 2 MB.
Decoded decodeInto(ByteSource &source, Bitstream bits, bool heldWhole, const Destination &to,
                   const std::stop_token &stop, std::size_t blockBytes) {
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
  const std::int64_t blockSize = std::max<std::int64_t>(1, std::int64_t(blockBytes));
  const std::int64_t bufferSize =
      std::max<std::int64_t>(1, heldWhole ? bits.size : std::min(blockSize, bits.size));
  const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow)
                                                   std::uint8_t[std::size_t(bufferSize)]);
  if (!decoder || !buffer) {
    d.status = VP8_STATUS_OUT_OF_MEMORY;
    return d;
  }
  const std::int64_t end = bits.at + bits.size;
  d.status = VP8_STATUS_SUSPENDED;
  for (std::int64_t at = bits.at; d.status == VP8_STATUS_SUSPENDED && at < end;) {
    if (stop.stop_requested()) {
      d.stopped = true;
      return d;
    }
    std::uint8_t *into = heldWhole ? buffer.get() + (at - bits.at) : buffer.get();
    const std::int64_t got = source.readAt(at, into, std::min(blockSize, end - at));
    if (got <= 0) break; // the file ends (or can no longer be read) here
    at += got;
    d.status = heldWhole ? WebPIUpdate(decoder.get(), buffer.get(), std::size_t(at - bits.at))
                         : WebPIAppend(decoder.get(), into, std::size_t(got));
  }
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

// What a decode needs besides the destination.
struct Reading {
  const std::stop_token &stop;
  std::size_t memory; // for whole-picture buffers and the compressed data the decoder keeps
  std::size_t blockBytes;
  bool stopped = false;
};

// features describe the bitstream about to be decoded.
QString decodeChecked(ByteSource &source, Bitstream bits, const WebPBitstreamFeatures &features,
                      bool alphaChunk, const Destination &to, Reading &reading) {
  // The decoder copies the compressed data it is given and keeps what it still needs: lossless
  // data and a lossy picture's transparency whole until the last row; lossy data in one partition
  // (what encoders write) only from the row being decoded on, but in several partitions whole
  // again. The check counts the whole bitstream for every picture: a lossy one's is a few bytes a
  // pixel at most, far below the cap for any real picture.
  const std::int64_t need = wholePictureBytes(features, alphaChunk) + bits.size;
  if (need > std::int64_t(reading.memory))
    return tooMuchMemory(features, alphaChunk, need, reading.memory);
  const bool heldWhole = features.format == kLossless || features.has_alpha || alphaChunk;
  const Decoded d = decodeInto(source, bits, heldWhole, to, reading.stop, reading.blockBytes);
  reading.stopped = d.stopped;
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

QString firstFrameTooFar(std::int64_t end, std::size_t limit) {
  return QStringLiteral("The WebP animation is too large to decode: its first frame ends %1 MB "
                        "into the file, and the file up to there is held while its frames are "
                        "read, more than a picture may use (%2 MB).")
      .arg((end + (1 << 20) - 1) >> 20)
      .arg(limit >> 20);
}

// Where the first frame's chunk ends: the demuxer needs the file up to there, not beyond.
std::int64_t firstFrameEnd(ByteSource &source, const Head &head, const std::stop_token &stop) {
  std::int64_t end = -1;
  const auto untilTheFirstFrame = [&end](const std::uint8_t *tag, std::int64_t at,
                                         std::int64_t payload) {
    if (!isTag(tag, "ANMF")) return true;
    end = at + kChunkHeaderBytes + payload + (payload & 1);
    return false;
  };
  const std::int64_t stopped =
      walkChunks(source, kRiffHeaderBytes, head.riffEnd(), stop, untilTheFirstFrame);
  return std::min(end < 0 ? stopped : end, source.size());
}

QString decodeFirstFrame(ByteSource &source, const Head &head, QImage &image, Reading &reading) {
  const std::int64_t prefixEnd = firstFrameEnd(source, head, reading.stop);
  if (reading.stop.stop_requested()) {
    reading.stopped = true;
    return {};
  }
  if (prefixEnd > std::int64_t(reading.memory)) return firstFrameTooFar(prefixEnd, reading.memory);
  std::unique_ptr<std::uint8_t[]> prefix(
      new (std::nothrow) std::uint8_t[std::size_t(std::max<std::int64_t>(prefixEnd, 1))]);
  if (!prefix) return notEnoughMemory();
  const WebPData data = {prefix.get(), std::size_t(std::max<std::int64_t>(
                                           0, source.readAt(0, prefix.get(), prefixEnd)))};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  // Partial: the file's start gives the first frame, and a file cut short the frames it holds.
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&data, &state));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR)
    return state == WEBP_DEMUX_PARSING_HEADER ? cutShort() : damaged("its frames cannot be read");
  const std::int64_t canvasW = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::int64_t canvasH = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  WebPIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame))
    return state == WEBP_DEMUX_DONE                  ? damaged("it holds no frame")
           : std::int64_t(data.size) < source.size() ? damaged("its frames cannot be read")
                                                     : cutShort();
  WebPBitstreamFeatures features;
  const VP8StatusCode status =
      WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
  const auto [x0, x1] =
      shownSpan(frame.x_offset, frame.x_offset + std::int64_t(frame.width), canvasW, image.width());
  const auto [y0, y1] = shownSpan(frame.y_offset, frame.y_offset + std::int64_t(frame.height),
                                  canvasH, image.height());
  // The frame's data is read again from the source, a block at a time, once the file's start is
  // let go.
  const Bitstream bits{std::int64_t(frame.fragment.bytes - data.bytes),
                       std::int64_t(frame.fragment.size)};
  WebPDemuxReleaseIterator(&frame);
  demux.reset();
  prefix.reset();
  if (status != VP8_STATUS_OK) return failure(status);
  const Destination to{image.bits() + std::size_t(y0) * std::size_t(image.bytesPerLine()) +
                           std::size_t(x0) * 4,
                       QSize(x1 - x0, y1 - y0), int(image.bytesPerLine())};
  return decodeChecked(source, bits, features, false, to, reading);
}

} // namespace

StreamResult decodeWebp(ByteSource &source, const TargetFor &targetFor, const std::stop_token &stop,
                        std::size_t wholePictureMemory, std::size_t blockBytes) {
  StreamResult r;
  const Header header = readHeader(source, stop);
  if (stop.stop_requested()) {
    r.error = QLatin1String(kCancelledError);
    return r;
  }
  const WebPBitstreamFeatures &features = header.features;
  if (header.status != VP8_STATUS_OK) {
    r.error =
        header.status == VP8_STATUS_NOT_ENOUGH_DATA ? cutShort() : damaged("its header is invalid");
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
  Reading reading{stop, wholePictureMemory, blockBytes};
  const QString error =
      features.has_animation
          ? decodeFirstFrame(source, header.head, image, reading)
          : decodeChecked(source, Bitstream{0, source.size()}, features, header.alphaChunk,
                          Destination{image.bits(), target, int(image.bytesPerLine())}, reading);
  if (reading.stopped) {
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
