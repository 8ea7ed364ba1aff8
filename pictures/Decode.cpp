/*
 * Turns an open file or a byte array into a picture at the size it is shown at, or into a sentence
 * saying why it cannot be. decodePictureFile() streams the formats that allow it and reads the
 * rest whole for decodePictureData(), which sniffs the bytes and picks a project decoder, a Qt
 * reader or the gzip unpacking for SVG. Successful paths meet in finish(), which settles the sizes
 * and the pixel format. A stop request overrides whatever the decoders returned.
 */
#include "Decode.h"

#include "Fd.h"
#include "Fit.h"
#include "Format.h"
#include "Jpeg.h"
#include "Stream.h"
#include "Webp.h"

#include <QBuffer>
#include <QImageReader>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <zlib.h>

#include <unistd.h>

namespace tintwell::pictures {
namespace {

// What Qt's readers (icons, GIF, SVG: formats read whole) may allocate for one picture.
constexpr int kAllocationLimitMb = int(kLoadMemoryBudget >> 20) / 2;
// Caps the entries tried in one icon, since each attempt costs a full decode.
constexpr int kMaxIconEntries = 64;

struct FileBytes {
  QByteArray bytes;
  QString error;
};

QString tooLargeToReadWhole(qint64 size) {
  return QStringLiteral(
             "The file is too large (%1 MB; pictures of this kind are shown up to %2 MB).")
      .arg(size >> 20)
      .arg(kMaxWholeReadFileSize >> 20);
}

// Reads the whole of an open file of `size` bytes from its start.
FileBytes readAll(int fd, qint64 size) {
  // Reading by explicit offset leaves the descriptor's own position alone. Short reads are joined:
  // for 10 bytes, a first read of 6 is followed by a request for 4 at offset 6. A read error
  // discards the partial data.
  FileBytes f;
  if (size > kMaxWholeReadFileSize) {
    f.error = tooLargeToReadWhole(size);
    return f;
  }
  f.bytes.resize(qsizetype(size));
  qsizetype got = 0;
  while (got < f.bytes.size()) {
    const ssize_t n = ::pread(fd, f.bytes.data() + got, std::size_t(f.bytes.size() - got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.error = QStringLiteral("The file cannot be read: %1.")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
      f.bytes.clear();
      break;
    }
    if (n == 0) break; // shrank while reading: keep what is there
    got += n;
  }
  if (f.error.isEmpty()) {
    f.bytes.truncate(got);
    if (f.bytes.isEmpty()) f.error = QStringLiteral("The file is empty.");
  }
  return f;
}

Format sniffBytes(const QByteArray &b) {
  return sniff(reinterpret_cast<const unsigned char *>(b.constData()), std::size_t(b.size()));
}

struct ReaderFormat {
  Format format;
  const char *qtName;
  const char *title;
};

// The formats handed to Qt: qtName selects the reader, title goes into messages. SVG must stay
// last, because kSvg takes the final row.
constexpr ReaderFormat kReaderFormats[] = {
    {Format::Ico, "ico", "icon"},
    {Format::Cur, "cur", "cursor"},
    {Format::Gif, "gif", "GIF"},
    {Format::Svg, "svg", "SVG"},
};

QSize deviceSize(QSize fitted, qreal ratio) {
  const FitSize s = rasterSize(FitSize{fitted.width(), fitted.height()}, ratio);
  return QSize(s.width, s.height);
}

QSize toQSize(FitSize f) {
  return QSize(f.width, f.height);
}

// The readers' own wording is technical ("Unable to read image data"); say it plainly.
QString readerError(const QImageReader &reader, const char *title) {
  // InvalidDataError alone does not tell a picture over the allocation limit from a damaged one,
  // so the error text is tested as well.
  if (reader.error() == QImageReader::InvalidDataError &&
      reader.errorString().contains(QLatin1String("allocation"), Qt::CaseInsensitive)) {
    const QSize s = reader.size();
    return QStringLiteral("The %1 picture is too large to decode within the memory limit (%2 by %3 "
                          "pixels).")
        .arg(QLatin1String(title))
        .arg(s.width())
        .arg(s.height());
  }
  return QStringLiteral("The %1 picture is damaged or unsupported.").arg(QLatin1String(title));
}

LoadResult fail(const QString &error) {
  return LoadResult{std::nullopt, error};
}

// Every successful load ends here. The natural and fitted sizes are filled in even when there is
// no image or the device size is empty; p.image then stays null, and the result still counts as a
// success.
LoadedPicture finish(QImage image, QSize natural, PictureKind kind, qreal ratio) {
  LoadedPicture p;
  p.natural = natural;
  p.fitted = toQSize(fitToBox(natural.width(), natural.height()));
  p.kind = kind;
  const QSize target = deviceSize(p.fitted, ratio);
  if (!target.isEmpty() && !image.isNull()) {
    // Premultiplied alpha keeps the colour of transparent pixels from bleeding into their
    // neighbours during smooth scaling. A decoder that already met the target size skips the
    // second resampling.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != target)
      image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Set after scaling, so that the device pixels are drawn at the fitted size instead of ratio
    // times larger.
    image.setDevicePixelRatio(ratio);
    p.image = std::move(image);
  }
  return p;
}

// The size the decoders decode to at this device pixel ratio, once they know the picture's.
TargetFor targetAt(qreal ratio) {
  return [ratio](QSize natural) { return decodeTarget(natural, ratio); };
}

JpegOptions jpegOptionsFor(qreal ratio, const std::stop_token &stop, std::size_t memory) {
  JpegOptions opts;
  opts.stop = stop;
  opts.targetFor = targetAt(ratio);
  // The coefficient buffer of a large progressive picture is inherent to the format; the helper's
  // address space holds it.
  opts.maxMemory = long(memory);
  return opts;
}

LoadResult jpegLoaded(JpegResult r, qreal ratio) {
  if (!r.error.isEmpty()) return fail(r.error);
  return LoadResult{finish(std::move(r.image), r.natural, PictureKind::Jpeg, ratio), {}};
}

LoadResult loadJpeg(const QByteArray &bytes, qreal ratio, const std::stop_token &stop,
                    std::size_t memory) {
  return jpegLoaded(decodeJpeg(bytes, jpegOptionsFor(ratio, stop, memory)), ratio);
}

qreal saneRatio(qreal ratio) {
  return saneDevicePixelRatio(ratio);
}

LoadResult loadWithReader(const QByteArray &bytes, const ReaderFormat &format, qreal ratio) {
  if (!QImageReader::supportedImageFormats().contains(format.qtName))
    return fail(QStringLiteral("%1 pictures cannot be shown: support for them is not installed.")
                    .arg(QLatin1String(format.title)));
  // This limit is a static setting of QImageReader, so it holds for other readers in the process
  // too.
  QImageReader::setAllocationLimit(kAllocationLimitMb);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format.qtName);
  // The format was settled by sniffing, so the reader must keep to the one named and not try
  // others.
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);

  if (format.format == Format::Ico || format.format == Format::Cur) {
    // The largest entry of the icon, alpha kept.
    QImage best;
    // The count is capped above, and the loop runs at least once, so a reader that reports no
    // entries still gets one read. An entry that fails to decode is passed over and the others
    // still compete.
    const int count = std::min(reader.imageCount(), kMaxIconEntries);
    for (int i = 0; i < std::max(count, 1); ++i) {
      if (i > 0 && !reader.jumpToImage(i)) break;
      QImage entry;
      if (!reader.read(&entry)) continue;
      const qint64 area = qint64(entry.width()) * entry.height();
      // A larger area wins, then a greater depth: of two 32 by 32 entries at 24 and 32 bits, the
      // second is kept. On a full tie the earlier one stays.
      if (best.isNull() || area > qint64(best.width()) * best.height() ||
          (area == qint64(best.width()) * best.height() && entry.depth() > best.depth()))
        best = entry;
    }
    if (best.isNull()) return fail(readerError(reader, format.title));
    const QSize natural = best.size();
    return LoadResult{finish(std::move(best), natural, PictureKind::Icon, ratio), {}};
  }

  // The announced size is checked before any pixels are decoded. The product is taken in 64 bits
  // because 50000 by 50000 is 2.5 billion, beyond an int. A reader that announces no valid size
  // passes on, and the decoded image supplies the natural size below.
  const QSize announced = reader.size();
  if (announced.isValid() && qint64(announced.width()) * announced.height() > kMaxPicturePixels)
    return fail(tooManyPixels(announced.width(), announced.height()));
  if (format.format == Format::Svg && (!announced.isValid() || announced.isEmpty()))
    return fail(QStringLiteral("The SVG picture is damaged or gives no size."));
  // SVG renders straight at the shown size.
  const QSize target =
      announced.isValid()
          ? deviceSize(toQSize(fitToBox(announced.width(), announced.height())), ratio)
          : QSize();
  // Readers that can scale while decoding do so here; for others finish() does it afterwards.
  if (target.isValid() && !target.isEmpty() && reader.supportsOption(QImageIOHandler::ScaledSize))
    reader.setScaledSize(target);
  QImage image;
  // An SVG can have a size and still shrink to nothing at the shown size. It is reported with its
  // sizes and no image, not as an error.
  if (format.format == Format::Svg && target.isEmpty())
    return LoadResult{finish(std::move(image), announced, PictureKind::Other, ratio), {}};
  if (!reader.read(&image)) return fail(readerError(reader, format.title));
  const QSize natural = announced.isValid() ? announced : image.size();
  return LoadResult{finish(std::move(image), natural, PictureKind::Other, ratio), {}};
}

LoadResult streamLoaded(StreamResult r, PictureKind kind, qreal ratio) {
  if (!r.error.isEmpty()) return fail(r.error);
  return LoadResult{finish(std::move(r.image), r.natural, kind, ratio), {}};
}

LoadResult streamed(ByteSource &source, Format format, qreal ratio, const std::stop_token &stop,
                    std::size_t memory) {
  const TargetFor target = targetAt(ratio);
  // The last branch takes whatever is not named before it, so a format added to isStreamed() needs
  // its own branch here or it goes to the TIFF decoder. Of these decoders, WebP alone is given the
  // memory limit.
  StreamResult r = format == Format::Bmp    ? decodeBmp(source, target, stop)
                   : format == Format::Png  ? decodePng(source, target, stop)
                   : format == Format::WebP ? decodeWebp(source, target, stop, memory)
                                            : decodeTiff(source, target, stop);
  // Must come before the result is used: a stopped decoder can return without an error, as
  // decodeBmp() does, and its half-filled image would pass for a finished one.
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  return streamLoaded(std::move(r),
                      format == Format::Bmp ? PictureKind::Bitmap : PictureKind::Other, ratio);
}

bool isStreamed(Format format) {
  return format == Format::Bmp || format == Format::Png || format == Format::Tiff ||
         format == Format::WebP;
}

// Declared ahead because decodePictureData() calls it before its definition in the reopened
// namespace below.
LoadResult loadPictureDataUnlessStopped(const QByteArray &bytes, qreal devicePixelRatio,
                                        const std::stop_token &stop, std::size_t memory);

constexpr ReaderFormat kSvg = kReaderFormats[std::size(kReaderFormats) - 1];
static_assert(kSvg.format == Format::Svg);

// An SVG drawing compressed with gzip (.svgz), inflated here rather than by
// the SVG reader, which would inflate any amount: the drawing may grow to
// what a plain SVG file may be, no more.
LoadResult loadCompressedSvg(const QByteArray &bytes, qreal ratio, const std::stop_token &stop) {
  // From here every path reaches inflateEnd(), which frees zlib's state; the checks that return
  // early all come after it.
  z_stream z{};
  if (inflateInit2(&z, MAX_WBITS + 16) != Z_OK) // + 16: gzip's wrapper
    return fail(QStringLiteral("The compressed picture cannot be unpacked."));
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
  z.avail_in = uInt(bytes.size());
  QByteArray svg;
  constexpr qsizetype kChunk = 64 << 10;
  int status = Z_OK;
  // Trailing bytes after the first member are left alone, as gzip readers do.
  while (status == Z_OK && svg.size() <= kMaxWholeReadFileSize && !stop.stop_requested()) {
    const qsizetype had = svg.size();
    // The buffer may grow to one byte past the limit, so a drawing of exactly the limit can be
    // told from a larger one. It also leaves room for at least one byte on each pass.
    svg.resize(std::min<qsizetype>(had + kChunk, kMaxWholeReadFileSize + 1));
    z.next_out = reinterpret_cast<Bytef *>(svg.data() + had);
    z.avail_out = uInt(svg.size() - had);
    status = inflate(&z, Z_NO_FLUSH);
    // Cuts off the unfilled tail: if 1000 of the first 65536 bytes are left free, 64536 remain and
    // the next pass appends there. Input that ends early makes inflate() return something other
    // than Z_OK, which ends the loop.
    svg.resize(svg.size() - qsizetype(z.avail_out));
  }
  inflateEnd(&z);
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  if (svg.size() > kMaxWholeReadFileSize)
    return fail(QStringLiteral("The compressed SVG picture is too large once unpacked (more than "
                               "%1 MB).")
                    .arg(kMaxWholeReadFileSize >> 20));
  // Tested before the status, so that damaged gzip data holding something other than SVG is called
  // unsupported, not a damaged SVG.
  if (!looksLikeSvg(reinterpret_cast<const unsigned char *>(svg.constData()),
                    std::size_t(svg.size())))
    return fail(QStringLiteral("The file is not a picture in a supported format."));
  if (status != Z_STREAM_END) return fail(QStringLiteral("The compressed SVG picture is damaged."));
  return loadWithReader(svg, kSvg, ratio);
}

} // namespace

// Raises each side to at least 1, so a decoder is not asked for an empty size: 400 by 0 becomes
// 400 by 1. finish() works out its own target without this floor.
QSize decodeTarget(QSize natural, qreal devicePixelRatio) {
  return deviceSize(toQSize(fitToBox(natural.width(), natural.height())), devicePixelRatio)
      .expandedTo(QSize(1, 1));
}

LoadResult decodePictureFile(int fd, qint64 size, qreal devicePixelRatio, std::stop_token stop,
                             std::size_t wholePictureMemory) {
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  if (size <= 0) return fail(QStringLiteral("The file is empty."));
  const Format format = sniffFile(fd);
  if (isStreamed(format)) {
    // Read a block at a time as the rows decode; the file is never held whole (but for what
    // libwebp keeps of a lossless WebP, which counts against wholePictureMemory).
    FdSource source(fd, size);
    return streamed(source, format, saneRatio(devicePixelRatio), stop, wholePictureMemory);
  }
  if (format == Format::Jpeg) {
    // JPEG data streams through the decoder, so a large photo's compressed
    // data is never held whole; it is still read once, front to back.
    Fd own(::dup(fd));
    std::FILE *stream = own ? ::fdopen(own.get(), "rb") : nullptr;
    if (!stream) return fail(QStringLiteral("The file cannot be read."));
    // Released after fdopen() has succeeded: earlier, a failure would leak the duplicate; without
    // it, the descriptor would be closed twice.
    own.release(); // the stream owns it now
    const qreal ratio = saneRatio(devicePixelRatio);
    LoadResult result =
        jpegLoaded(decodeJpegFile(stream, jpegOptionsFor(ratio, stop, wholePictureMemory)), ratio);
    std::fclose(stream);
    return result;
  }
  const FileBytes bytes = readAll(fd, size);
  if (!bytes.error.isEmpty()) return fail(bytes.error);
  // The ratio is passed on as it came, because loadPictureDataUnlessStopped() puts it through
  // saneRatio() itself.
  return decodePictureData(bytes.bytes, devicePixelRatio, stop, wholePictureMemory);
}

LoadResult decodePictureData(const QByteArray &bytes, qreal devicePixelRatio, std::stop_token stop,
                             std::size_t wholePictureMemory) {
  LoadResult r = loadPictureDataUnlessStopped(bytes, devicePixelRatio, stop, wholePictureMemory);
  // Replaces even a completed picture or another error, so a caller who asked to stop sees one
  // outcome.
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  return r;
}

namespace {
LoadResult loadPictureDataUnlessStopped(const QByteArray &bytes, qreal devicePixelRatio,
                                        const std::stop_token &stop, std::size_t memory) {
  devicePixelRatio = saneRatio(devicePixelRatio);
  if (bytes.isEmpty()) return fail(QStringLiteral("The file is empty."));
  const Format format = sniffBytes(bytes);
  if (isStreamed(format)) {
    MemorySource source(bytes);
    return streamed(source, format, devicePixelRatio, stop, memory);
  }
  // Placed after the streamed formats, which this limit does not bind. It also bounds the input
  // size that loadCompressedSvg() narrows to zlib's uInt.
  if (bytes.size() > kMaxWholeReadFileSize) return fail(tooLargeToReadWhole(bytes.size()));
  switch (format) {
  case Format::Jpeg: return loadJpeg(bytes, devicePixelRatio, stop, memory);
  case Format::Emf:
  case Format::Wmf:
    return fail(QStringLiteral("Metafiles are drawn by the metafile helper, not here."));
  case Format::Gzip: return loadCompressedSvg(bytes, devicePixelRatio, stop);
  case Format::Unknown:
    return fail(QStringLiteral("The file is not a picture in a supported format."));
  default: break;
  }
  // What the switch lets through is looked up in the table; a format found in neither place ends
  // as unsupported.
  for (const ReaderFormat &rf : kReaderFormats)
    if (rf.format == format) return loadWithReader(bytes, rf, devicePixelRatio);
  return fail(QStringLiteral("The file is not a picture in a supported format."));
}
} // namespace

} // namespace tintwell::pictures
