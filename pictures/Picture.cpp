#include "Picture.h"

#include "Fd.h"
#include "Fit.h"
#include "Format.h"
#include "Jpeg.h"
#include "Metafile.h"
#include "Transparency.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintwell::pictures {
namespace {

// Decoded pictures bigger than this (in MB) are refused by Qt's readers.
constexpr int kAllocationLimitMb = 160;
// Pictures the readers decode whole are refused above this many pixels (as their header announces
// them, before decoding): a few hundred bytes of bitmap can announce 12 by 2 million pixels, and
// decoding, keying and scaling such a picture takes seconds and several copies of its size.
constexpr qint64 kMaxReaderPixels = 12'000'000;
constexpr int kMaxIconEntries = 64;

QString &helperOverride() {
  static QString path;
  return path;
}

struct FileBytes {
  QByteArray bytes;
  QString error;
};

// Reads a regular file of at most kMaxPictureFileSize bytes in one go. Opening never blocks (a
// FIFO opened without a writer would), and anything but a regular file is refused.
// A picture file opened for reading once it has passed the checks: a regular
// file, not empty, not over the size cap. Opening never blocks (a FIFO or a
// device is refused, not waited on).
struct OpenFile {
  Fd fd;
  qint64 size = 0;
  QString error;
};

OpenFile openPictureFile(const QString &path) {
  OpenFile f;
  if (path.isEmpty()) {
    f.error = QStringLiteral("No file was given.");
    return f;
  }
  const QByteArray native = QFile::encodeName(path);
  Fd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR)
      f.error = QStringLiteral("The file does not exist.");
    else if (e == EACCES || e == EPERM)
      f.error = QStringLiteral("The file cannot be read: permission denied.");
    else if (e == ENXIO)
      f.error = QStringLiteral("It is not a regular file.");
    else
      f.error = QStringLiteral("The file cannot be opened: %1.")
                    .arg(QString::fromLocal8Bit(std::strerror(e)));
    return f;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    f.error = QStringLiteral("The file cannot be read.");
  } else if (S_ISDIR(st.st_mode)) {
    f.error = QStringLiteral("It is a folder, not a picture file.");
  } else if (!S_ISREG(st.st_mode)) {
    f.error = QStringLiteral("It is not a regular file (a device, pipe or socket).");
  } else if (st.st_size == 0) {
    f.error = QStringLiteral("The file is empty.");
  } else if (st.st_size > kMaxPictureFileSize) {
    f.error = QStringLiteral("The file is too large (%1 MB; pictures of up to %2 MB are shown).")
                  .arg(st.st_size >> 20)
                  .arg(kMaxPictureFileSize >> 20);
  } else {
    f.fd = std::move(fd);
    f.size = st.st_size;
  }
  return f;
}

// Reads the whole of an opened file and closes it.
FileBytes readAll(OpenFile &file) {
  FileBytes f;
  f.bytes.resize(qsizetype(file.size));
  qsizetype got = 0;
  while (got < f.bytes.size()) {
    const ssize_t n =
        ::read(file.fd.get(), f.bytes.data() + got, std::size_t(f.bytes.size() - got));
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
  file.fd.reset();
  return f;
}

// Whether an opened file starts like JPEG data.
bool startsAsJpeg(const OpenFile &file) {
  unsigned char head[3] = {};
  ssize_t n;
  do {
    n = ::pread(file.fd.get(), head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  return n == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

Format sniffBytes(const QByteArray &b) {
  return sniff(reinterpret_cast<const unsigned char *>(b.constData()), std::size_t(b.size()));
}
quint32 le32(const QByteArray &b, qsizetype at) {
  return pictures::le32(reinterpret_cast<const unsigned char *>(b.constData()), std::size_t(at));
}
quint16 le16(const QByteArray &b, qsizetype at) {
  return pictures::le16(reinterpret_cast<const unsigned char *>(b.constData()), std::size_t(at));
}

struct ReaderFormat {
  Format format;
  const char *qtName;
  const char *title;
};

constexpr ReaderFormat kReaderFormats[] = {
    {Format::Bmp, "bmp", "bitmap"}, {Format::Ico, "ico", "icon"}, {Format::Cur, "cur", "cursor"},
    {Format::Png, "png", "PNG"},    {Format::Gif, "gif", "GIF"},  {Format::WebP, "webp", "WebP"},
    {Format::Tiff, "tiff", "TIFF"}, {Format::Svg, "svg", "SVG"},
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
  if (reader.error() == QImageReader::InvalidDataError &&
      reader.errorString().contains(QLatin1String("allocation"), Qt::CaseInsensitive))
    return QStringLiteral("The picture is too large to show.");
  return QStringLiteral("The %1 picture is damaged or unsupported.").arg(QLatin1String(title));
}

// BMP's bit count, for the monochrome rule; 0 when the header is not readable.
int bitmapBitCount(const QByteArray &b) {
  if (b.size() < 30) return 0;
  const quint32 headerSize = le32(b, 14);
  if (headerSize == 12 && b.size() >= 26) return le16(b, 24); // OS/2 core header
  return le16(b, 28);
}

// The bitmap rule: the colour of the bottom-left pixel (white for monochrome bitmaps) is
// transparent everywhere.
QImage keyOutBitmap(const QImage &decoded, bool monochrome) {
  QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
  if (image.isNull() || image.width() == 0 || image.height() == 0) return image;
  const QRgb key = monochrome ? qRgb(255, 255, 255) : image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (isKeyColour(row[x], key)) row[x] = 0;
  }
  return image;
}

LoadResult fail(const QString &error) {
  return LoadResult{std::nullopt, error};
}

LoadedPicture finish(QImage image, QSize natural, PictureKind kind, qreal ratio) {
  LoadedPicture p;
  p.natural = natural;
  p.fitted = toQSize(fitToBox(natural.width(), natural.height()));
  p.kind = kind;
  const QSize target = deviceSize(p.fitted, ratio);
  if (!target.isEmpty() && !image.isNull()) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.size() != target)
      image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(ratio);
    p.image = std::move(image);
  }
  return p;
}

JpegOptions jpegOptionsFor(qreal ratio) {
  JpegOptions opts;
  opts.targetFor = [ratio](QSize natural) {
    // A side that fits to nothing still decodes (the file is checked); the image is dropped.
    const QSize s = deviceSize(toQSize(fitToBox(natural.width(), natural.height())), ratio);
    return s.expandedTo(QSize(1, 1));
  };
  return opts;
}

LoadResult jpegLoaded(JpegResult r, qreal ratio) {
  if (!r.error.isEmpty()) return fail(r.error);
  return LoadResult{finish(std::move(r.image), r.natural, PictureKind::Jpeg, ratio), {}};
}

LoadResult loadJpeg(const QByteArray &bytes, qreal ratio) {
  return jpegLoaded(decodeJpeg(bytes, jpegOptionsFor(ratio)), ratio);
}

qreal saneRatio(qreal ratio) {
  return saneDevicePixelRatio(ratio);
}

LoadResult loadWithReader(const QByteArray &bytes, const ReaderFormat &format, qreal ratio) {
  if (!QImageReader::supportedImageFormats().contains(format.qtName))
    return fail(QStringLiteral("%1 pictures cannot be shown: support for them is not installed.")
                    .arg(QLatin1String(format.title)));
  QImageReader::setAllocationLimit(kAllocationLimitMb);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format.qtName);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);

  if (format.format == Format::Ico || format.format == Format::Cur) {
    // The largest entry of the icon, alpha kept.
    QImage best;
    const int count = std::min(reader.imageCount(), kMaxIconEntries);
    for (int i = 0; i < std::max(count, 1); ++i) {
      if (i > 0 && !reader.jumpToImage(i)) break;
      QImage entry;
      if (!reader.read(&entry)) continue;
      const qint64 area = qint64(entry.width()) * entry.height();
      if (best.isNull() || area > qint64(best.width()) * best.height() ||
          (area == qint64(best.width()) * best.height() && entry.depth() > best.depth()))
        best = entry;
    }
    if (best.isNull()) return fail(readerError(reader, format.title));
    const QSize natural = best.size();
    return LoadResult{finish(std::move(best), natural, PictureKind::Icon, ratio), {}};
  }

  const QSize announced = reader.size();
  if (format.format != Format::Svg && announced.isValid() &&
      qint64(announced.width()) * announced.height() > kMaxReaderPixels)
    return fail(QStringLiteral("The picture is too large (%1 by %2 pixels).")
                    .arg(announced.width())
                    .arg(announced.height()));
  if (format.format == Format::Svg) {
    // Vector: render straight at the shown size.
    if (!announced.isValid() || announced.isEmpty())
      return fail(QStringLiteral("The SVG picture is damaged or gives no size."));
    const QSize target =
        deviceSize(toQSize(fitToBox(announced.width(), announced.height())), ratio);
    if (!target.isEmpty()) reader.setScaledSize(target);
    QImage image;
    if (!target.isEmpty() && !reader.read(&image)) return fail(readerError(reader, format.title));
    return LoadResult{finish(std::move(image), announced, PictureKind::Other, ratio), {}};
  }

  QImage image;
  if (!reader.read(&image)) return fail(readerError(reader, format.title));
  const QSize natural = image.size();
  // Not every header announces its size (an OS/2 bitmap header did not): checked again here,
  // before the copies that keying and scaling make.
  if (qint64(natural.width()) * natural.height() > kMaxReaderPixels)
    return fail(QStringLiteral("The picture is too large (%1 by %2 pixels).")
                    .arg(natural.width())
                    .arg(natural.height()));
  if (format.format == Format::Bmp) {
    image = keyOutBitmap(image, bitmapBitCount(bytes) == 1);
    return LoadResult{finish(std::move(image), natural, PictureKind::Bitmap, ratio), {}};
  }
  return LoadResult{finish(std::move(image), natural, PictureKind::Other, ratio), {}};
}

LoadResult loadPictureDataUnlessStopped(const QByteArray &bytes, qreal devicePixelRatio,
                                        const std::stop_token &stop);

LoadResult loadMetafile(const QByteArray &bytes, qreal ratio, const std::stop_token &stop) {
  MetafileRender r = renderMetafile(metafileHelperPath(), bytes, ratio, {}, stop);
  if (!r.error.isEmpty()) return fail(r.error);
  return LoadResult{finish(std::move(r.image), r.natural, PictureKind::Metafile, ratio), {}};
}

} // namespace

void setMetafileHelperPath(const QString &path) {
  helperOverride() = path;
}

QString metafileHelperPath() {
  if (!helperOverride().isEmpty()) return helperOverride();
  if (!QCoreApplication::instance()) return {};
  // Beside the program in a build tree; in libexec once installed.
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString beside = programDir.filePath(QStringLiteral("tintwell-metafile"));
  if (QFileInfo(beside).isExecutable()) return beside;
  return QDir::cleanPath(programDir.filePath(QStringLiteral(TINTWELL_HELPER_FROM_BINDIR)));
}

LoadResult loadPicture(const QString &path, qreal devicePixelRatio, std::stop_token stop) {
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  OpenFile file = openPictureFile(path);
  if (!file.error.isEmpty()) return fail(file.error);
  if (startsAsJpeg(file)) {
    // JPEG data streams through the decoder, so a large photo's compressed
    // data is never held whole; it is still read once, front to back.
    std::FILE *stream = ::fdopen(file.fd.get(), "rb");
    if (!stream) return fail(QStringLiteral("The file cannot be read."));
    file.fd.release(); // the stream owns it now
    const qreal ratio = saneRatio(devicePixelRatio);
    LoadResult result = jpegLoaded(decodeJpegFile(stream, jpegOptionsFor(ratio)), ratio);
    std::fclose(stream);
    return result;
  }
  const FileBytes bytes = readAll(file);
  if (!bytes.error.isEmpty()) return fail(bytes.error);
  return loadPictureData(bytes.bytes, devicePixelRatio, stop);
}

LoadResult loadPictureData(const QByteArray &bytes, qreal devicePixelRatio, std::stop_token stop) {
  LoadResult r = loadPictureDataUnlessStopped(bytes, devicePixelRatio, stop);
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  return r;
}

namespace {
LoadResult loadPictureDataUnlessStopped(const QByteArray &bytes, qreal devicePixelRatio,
                                        const std::stop_token &stop) {
  devicePixelRatio = saneRatio(devicePixelRatio);
  if (bytes.isEmpty()) return fail(QStringLiteral("The file is empty."));
  if (bytes.size() > kMaxPictureFileSize)
    return fail(QStringLiteral("The file is too large (pictures of up to %1 MB are shown).")
                    .arg(kMaxPictureFileSize >> 20));

  const Format format = sniffBytes(bytes);
  switch (format) {
  case Format::Jpeg: return loadJpeg(bytes, devicePixelRatio);
  case Format::Emf:
  case Format::Wmf: return loadMetafile(bytes, devicePixelRatio, stop);
  case Format::Unknown:
    return fail(QStringLiteral("The file is not a picture in a supported format."));
  default: break;
  }
  for (const ReaderFormat &rf : kReaderFormats)
    if (rf.format == format) return loadWithReader(bytes, rf, devicePixelRatio);
  return fail(QStringLiteral("The file is not a picture in a supported format."));
}
} // namespace

QString openDialogFilter() {
  struct Entry {
    const char *title;
    const char *patterns;
  };
  static const Entry entries[] = {
      {"Bitmaps", "*.bmp"},
      {"Icons", "*.ico"},
      {"Enhanced Metafiles", "*.emf"},
      {"Metafiles", "*.wmf"},
      {"JPEG イメージファイル", "*.jpg *.jpeg"},
      {"PNG pictures", "*.png"},
      {"GIF pictures", "*.gif"},
      {"WebP pictures", "*.webp"},
      {"TIFF pictures", "*.tif *.tiff"},
      {"SVG drawings", "*.svg"},
  };
  QStringList all, filters;
  for (const Entry &e : entries) {
    all << QString::fromLatin1(e.patterns);
    filters << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(e.title), QLatin1String(e.patterns));
  }
  filters.prepend(QStringLiteral("All pictures (%1)").arg(all.join(u' ')));
  return filters.join(QStringLiteral(";;"));
}

} // namespace tintwell::pictures
