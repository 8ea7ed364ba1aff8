// TIFF through libtiff, a strip or a tile at a time into the box scaler. libtiff's RGBA reader
// turns every photometric interpretation, bit depth and compression it knows into 8-bit RGBA
// (premultiplied), strip by strip or tile by tile; only blocks that fit the load's budget are read
// that way. A file stored as a few huge strips is read a scanline at a time instead (8-bit
// samples, the common layouts). The file is read through the loader's source, never mapped.

#include "Format.h"
#include "Loaded.h"
#include "Stream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <tiffio.h>

namespace tintwell::pictures {
namespace {

// What one strip or tile of RGBA may take.
constexpr std::int64_t kBlockBudget = std::int64_t(kLoadMemoryBudget) / 4;

struct Handle {
  ByteSource *source;
  std::int64_t position;
  char message[200];
};

extern "C" {

tmsize_t readProc(thandle_t h, void *buffer, tmsize_t size) {
  auto *handle = static_cast<Handle *>(h);
  const std::int64_t n = handle->source->readAt(handle->position, buffer, size);
  handle->position += n;
  return tmsize_t(n);
}

tmsize_t writeProc(thandle_t, void *, tmsize_t) {
  return 0;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence) {
  auto *handle = static_cast<Handle *>(h);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = handle->position;
  if (whence == SEEK_END) base = handle->source->size();
  const std::int64_t to = base + std::int64_t(offset);
  if (to < 0) return toff_t(-1);
  handle->position = to;
  return toff_t(to);
}

int closeProc(thandle_t) {
  return 0;
}

toff_t sizeProc(thandle_t h) {
  return toff_t(static_cast<Handle *>(h)->source->size());
}

int mapProc(thandle_t, void **, toff_t *) {
  return 0;
}

void unmapProc(thandle_t, void *, toff_t) {}

int onTiffError(TIFF *, void *user, const char *, const char *format, va_list args) {
  auto *handle = static_cast<Handle *>(user);
  if (handle->message[0] == '\0')
    std::vsnprintf(handle->message, sizeof handle->message, format, args);
  return 1;
}

int onTiffWarning(TIFF *, void *, const char *, const char *, va_list) {
  return 1;
}

} // extern "C"

struct TiffCloser {
  void operator()(TIFF *t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions *o) const { TIFFOpenOptionsFree(o); }
};

QString tiffFailure(const Handle &h) {
  QString reason = QString::fromLocal8Bit(h.message).trimmed();
  if (reason.isEmpty()) reason = QStringLiteral("unknown error");
  if (reason.endsWith(u'.')) reason.chop(1);
  return QStringLiteral("The TIFF picture is damaged or unsupported: %1.").arg(reason);
}

// Rows of libtiff's RGBA raster (bottom-up: image row first + i is raster row rows - 1 - i).
void addRaster(BoxScaler &scaler, const std::uint32_t *raster, std::int64_t stride,
               std::int64_t firstRow, std::int64_t rows, std::int64_t x0, std::int64_t columns,
               std::vector<QRgb> &row) {
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::uint32_t *in = raster + (rows - 1 - i) * stride;
    for (std::int64_t x = 0; x < columns; ++x) {
      const std::uint32_t p = in[x]; // A B G R from the low byte up: R G B A in memory order
      row[std::size_t(x)] =
          qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
    }
    scaler.addRow(int(firstRow + i), row.data(), int(columns), int(x0), 1, true);
  }
}

QString readTiles(TIFF *tif, Handle &h, BoxScaler &scaler, std::int64_t w, std::int64_t ht,
                  const std::stop_token &stop) {
  std::uint32_t tw = 0, th = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
  if (tw == 0 || th == 0)
    return QStringLiteral("The TIFF picture is damaged: its tiles have no size.");
  if (std::int64_t(tw) * th * 4 > kBlockBudget)
    return QStringLiteral("The TIFF picture's tiles are too large to decode (%1 by %2 pixels).")
        .arg(tw)
        .arg(th);
  std::vector<std::uint32_t> raster(std::size_t(tw) * th);
  std::vector<QRgb> row(tw);
  for (std::int64_t y = 0; y < ht; y += th)
    for (std::int64_t x = 0; x < w; x += tw) {
      if (stop.stop_requested()) return {};
      // A tile that cannot be decoded ends the picture: without stopping on it libtiff would
      // go on to give blank tiles from nothing, as many as the header announces.
      h.message[0] = '\0';
      if (!TIFFReadRGBATileExt(tif, std::uint32_t(x), std::uint32_t(y), raster.data(), 1))
        return tiffFailure(h);
      addRaster(scaler, raster.data(), tw, y, th, x, std::min<std::int64_t>(tw, w - x), row);
    }
  return {};
}

// A few huge strips: one scanline at a time, for 8-bit contiguous samples.
QString readScanlines(TIFF *tif, Handle &h, BoxScaler &scaler, std::int64_t w, std::int64_t ht,
                      const std::stop_token &stop) {
  std::uint16_t bits = 0, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool rgb = photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4);
  const bool gray =
      (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
      (samples == 1 || samples == 2);
  if (bits != 8 || planar != PLANARCONFIG_CONTIG || (!rgb && !gray))
    return QStringLiteral("The TIFF picture keeps its rows in blocks too large to decode within "
                          "the memory limit.");
  const tmsize_t size = TIFFScanlineSize(tif);
  if (size < w * samples) return tiffFailure(h);
  std::vector<unsigned char> line(static_cast<std::size_t>(size));
  std::vector<QRgb> row(static_cast<std::size_t>(w));
  std::uint16_t extra = 0;
  std::uint16_t *extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  const bool associated = extra > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  for (std::int64_t y = 0; y < ht; ++y) {
    if ((y & 63) == 0 && stop.stop_requested()) return {};
    if (TIFFReadScanline(tif, line.data(), std::uint32_t(y), 0) < 0) return tiffFailure(h);
    for (std::int64_t x = 0; x < w; ++x) {
      const unsigned char *p = line.data() + x * samples;
      int r, g, b, a = 255;
      if (rgb) {
        r = p[0], g = p[1], b = p[2];
        if (samples == 4) a = p[3];
      } else {
        r = g = b = photometric == PHOTOMETRIC_MINISWHITE ? 255 - p[0] : p[0];
        if (samples == 2) a = p[1];
      }
      row[std::size_t(x)] = qRgba(r, g, b, a);
      if (associated) row[std::size_t(x)] = qUnpremultiply(row[std::size_t(x)]);
    }
    scaler.addRow(int(y), row.data(), int(w));
  }
  return {};
}

// The layout of 8-bit RGB or gray strips, top row first, that the scaler sums as they are decoded
// (no conversion to RGBA); nullopt for every other layout.
std::optional<BoxScaler::Layout> plainLayout(TIFF *tif) {
  std::uint16_t bits = 0, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG,
                compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT, extra = 0,
                format = SAMPLEFORMAT_UINT;
  std::uint16_t *extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
  const bool plainCompression = compression == COMPRESSION_NONE || compression == COMPRESSION_LZW ||
                                compression == COMPRESSION_ADOBE_DEFLATE ||
                                compression == COMPRESSION_DEFLATE ||
                                compression == COMPRESSION_PACKBITS;
  if (bits != 8 || format != SAMPLEFORMAT_UINT || planar != PLANARCONFIG_CONTIG ||
      !plainCompression || extra != 0 || orientation != ORIENTATION_TOPLEFT)
    return std::nullopt;
  if (photometric == PHOTOMETRIC_RGB && samples == 3) return BoxScaler::Layout::Rgb;
  if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) return BoxScaler::Layout::Gray;
  return std::nullopt;
}

QString readStrips(TIFF *tif, Handle &h, BoxScaler &scaler, std::int64_t w, std::int64_t ht,
                   const std::stop_token &stop) {
  std::uint32_t perStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
  const std::int64_t rows = std::clamp<std::int64_t>(perStrip, 1, ht);
  if (rows * w * 4 > kBlockBudget) return readScanlines(tif, h, scaler, w, ht, stop);
  const std::optional<BoxScaler::Layout> plain = plainLayout(tif);
  const std::int64_t lineBytes = std::int64_t(TIFFScanlineSize64(tif));
  if (plain && lineBytes == w * (*plain == BoxScaler::Layout::Gray ? 1 : 3)) {
    std::vector<unsigned char> strip(std::size_t(rows * lineBytes));
    for (std::int64_t y = 0; y < ht; y += rows) {
      if (stop.stop_requested()) return {};
      const std::int64_t count = std::min(rows, ht - y);
      h.message[0] = '\0';
      const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, std::uint32_t(y), 0),
                                                strip.data(), tmsize_t(count * lineBytes));
      if (got != tmsize_t(count * lineBytes)) { // as below
        if (y == 0) return tiffFailure(h);
        scaler.addRows(int(y), int(ht), kUndecodedGrey);
        return {};
      }
      for (std::int64_t i = 0; i < count; ++i)
        scaler.addOpaqueRow(int(y + i), strip.data() + i * lineBytes, *plain);
    }
    return {};
  }
  std::vector<std::uint32_t> raster(std::size_t(rows * w));
  std::vector<QRgb> row(static_cast<std::size_t>(w));
  for (std::int64_t y = 0; y < ht; y += rows) {
    if (stop.stop_requested()) return {};
    // A strip that cannot be decoded ends the data: the rows before it show, the rest is grey
    // (as a JPEG cut short); without stopping on it libtiff would decode blank rows from nothing,
    // as many as the header announces. A picture whose first strip fails is refused.
    h.message[0] = '\0'; // the reason is the first error of the failing read
    if (!TIFFReadRGBAStripExt(tif, std::uint32_t(y), raster.data(), 1)) {
      if (y == 0) return tiffFailure(h);
      scaler.addRows(int(y), int(ht), kUndecodedGrey);
      return {};
    }
    addRaster(scaler, raster.data(), w, y, std::min(rows, ht - y), 0, w, row);
  }
  return {};
}

// Uncompressed pixel data takes what the header announces: a file that cannot hold it is refused
// before a strip is read (a few hundred bytes announcing 255 by 63490 pixels, say). Compressed
// data has at least a byte a strip or tile.
QString moreThanTheFileHolds(TIFF *tif, const ByteSource &source, std::int64_t w, std::int64_t ht) {
  std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const std::int64_t blocks =
      std::int64_t(TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif));
  std::int64_t need = blocks;
  if (compression == COMPRESSION_NONE && !TIFFIsTiled(tif))
    need = std::int64_t(TIFFScanlineSize64(tif)) * ht *
           (planar == PLANARCONFIG_SEPARATE ? std::max<std::int64_t>(samples, 1) : 1);
  if (need <= source.size()) return {};
  return QStringLiteral("The TIFF picture is damaged: its header announces %1 by %2 pixels, which "
                        "need %3 bytes of pixel data, but the file holds %4.")
      .arg(w)
      .arg(ht)
      .arg(need)
      .arg(source.size());
}

} // namespace

StreamResult decodeTiff(ByteSource &source, const TargetFor &targetFor,
                        const std::stop_token &stop) {
  StreamResult r;
  Handle h{&source, 0, {}};
  const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) {
    r.error = QLatin1String(kNotEnoughMemoryError);
    return r;
  }
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kBlockBudget));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onTiffError, &h);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onTiffWarning, &h);
  const std::unique_ptr<TIFF, TiffCloser> tif(
      TIFFClientOpenExt("picture", "rm", &h, readProc, writeProc, seekProc, closeProc, sizeProc,
                        mapProc, unmapProc, options.get()));
  if (!tif) {
    r.error = tiffFailure(h);
    return r;
  }
  std::uint32_t w = 0, ht = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &ht);
  if (w == 0 || ht == 0) {
    r.error = QStringLiteral("The TIFF picture is damaged: it gives no size.");
    return r;
  }
  r.error = streamedSizeRefusal(w, ht);
  if (!r.error.isEmpty()) return r;
  r.error = moreThanTheFileHolds(tif.get(), source, w, ht);
  if (!r.error.isEmpty()) return r;
  char why[1024] = {};
  if (!TIFFRGBAImageOK(tif.get(), why)) {
    QString reason = QString::fromLocal8Bit(why).trimmed();
    if (reason.endsWith(u'.')) reason.chop(1);
    r.error = QStringLiteral("The TIFF picture cannot be shown: %1.").arg(reason);
    return r;
  }
  r.natural = QSize(int(w), int(ht));
  BoxScaler scaler(r.natural, workingSize(r.natural, targetFor(r.natural)));
  if (!scaler.ok()) {
    r.error = QLatin1String(kNotEnoughMemoryError);
    return r;
  }
  r.error = TIFFIsTiled(tif.get()) ? readTiles(tif.get(), h, scaler, w, ht, stop)
                                   : readStrips(tif.get(), h, scaler, w, ht, stop);
  if (r.error.isEmpty() && !stop.stop_requested()) r.image = scaler.result();
  return r;
}

} // namespace tintwell::pictures
