#include "Jpeg.h"

#include "Format.h"
#include "Loaded.h"
#include "Stream.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

namespace tintwell::pictures {
namespace {

// Everything libjpeg touches lives in one trivially destructible block. The functions that call
// libjpeg set a jump point and hold no object with a destructor, so an error's longjmp skips
// nothing but C frames.
struct ErrorManager {
  jpeg_error_mgr pub; // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool sawEnd; // the data ended before the picture did
};

struct ProgressMonitor {
  jpeg_progress_mgr pub; // first member
  int maxScans;
};

// Reading a file: libjpeg-turbo decodes with its fast Huffman path only while a few kilobytes of
// data are buffered, so the buffer is far larger than its own stdio source's 4 KB.
struct FileSource {
  jpeg_source_mgr pub; // first member
  std::FILE *file;
  JOCTET buffer[64 * 1024];
};

struct Session {
  jpeg_decompress_struct cinfo;
  FileSource source;
  ErrorManager err;
  ProgressMonitor progress;
  const std::stop_token *stop;
  bool stopped;
  bool created;
  unsigned char *cmykRow; // malloc'd row buffer for CMYK pictures
};
static_assert(std::is_trivially_destructible_v<Session>);

extern "C" {

[[noreturn]] void onError(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) // over max_memory_to_use
    std::snprintf(err->message, sizeof err->message,
                  "it needs more working memory than a picture may use (%ld MB)",
                  cinfo->mem->max_memory_to_use >> 20);
  else
    (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (corrupt data, a premature end of the file) are not fatal: the picture shows what
// could be decoded. Nothing is printed.
void onMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  ++cinfo->err->num_warnings;
  // The data has ended when the file does, or when the scan runs into a marker that no restart
  // can follow (the end of the image, say, or any restart marker in a picture without restart
  // intervals): from then on libjpeg decodes nothing but zeros.
  const int code = cinfo->err->msg_code;
  bool ended = code == JWRN_JPEG_EOF;
  if (code == JWRN_HIT_MARKER && cinfo->is_decompressor) {
    const auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const int marker = d->unread_marker;
    ended = marker < int(JPEG_RST0) || marker > int(JPEG_RST0) + 7 || d->restart_interval == 0;
  }
  if (ended) reinterpret_cast<ErrorManager *>(cinfo->err)->sawEnd = true;
}

void onProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto *progress = reinterpret_cast<ProgressMonitor *>(cinfo->progress);
  if (d->input_scan_number > progress->maxScans) {
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "it has more than %d scans",
                  progress->maxScans);
    std::longjmp(err->jump, 1);
  }
}

void initFileSource(j_decompress_ptr) {}

boolean fillFileBuffer(j_decompress_ptr cinfo) {
  auto *source = reinterpret_cast<FileSource *>(cinfo->src);
  std::size_t n = std::fread(source->buffer, 1, sizeof source->buffer, source->file);
  if (n == 0) { // the file ends before the picture: a fake end-of-image marker, as libjpeg does
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    n = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = n;
  return TRUE;
}

void skipFileData(j_decompress_ptr cinfo, long count) {
  auto *source = &reinterpret_cast<FileSource *>(cinfo->src)->pub;
  while (count > 0) {
    if (std::size_t(count) <= source->bytes_in_buffer) {
      source->next_input_byte += count;
      source->bytes_in_buffer -= std::size_t(count);
      return;
    }
    count -= long(source->bytes_in_buffer);
    source->bytes_in_buffer = 0;
    fillFileBuffer(cinfo);
  }
}

void termFileSource(j_decompress_ptr) {}

} // extern "C"

void initSession(Session *s, int maxScans) {
  std::memset(s, 0, sizeof *s);
  s->cinfo.err = jpeg_std_error(&s->err.pub);
  s->err.pub.error_exit = onError;
  s->err.pub.emit_message = onMessage;
  s->progress.pub.progress_monitor = onProgress;
  s->progress.maxScans = maxScans;
}

// Reads from data/size, or from file when it is given.
bool readHeader(Session *s, const unsigned char *data, unsigned long size, std::FILE *file,
                long maxMemory) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  s->cinfo.mem->max_memory_to_use = maxMemory;
  s->cinfo.progress = &s->progress.pub;
  if (file) {
    s->source.file = file;
    s->source.pub.init_source = initFileSource;
    s->source.pub.fill_input_buffer = fillFileBuffer;
    s->source.pub.skip_input_data = skipFileData;
    s->source.pub.resync_to_restart = jpeg_resync_to_restart;
    s->source.pub.term_source = termFileSource;
    s->source.pub.bytes_in_buffer = 0;
    s->source.pub.next_input_byte = nullptr;
    s->cinfo.src = &s->source.pub;
  } else
    jpeg_mem_src(&s->cinfo, data, size);
  jpeg_save_markers(&s->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&s->cinfo, TRUE);
  return true;
}

bool prepareOutput(Session *s, unsigned scaleNum, bool cmyk) {
  if (setjmp(s->err.jump)) return false;
  s->cinfo.scale_num = scaleNum;
  s->cinfo.scale_denom = 8;
  if (scaleNum < 8) {
    // Decoded at a reduced scale only to be averaged down further: the fast integer DCT and
    // plain upsampling make no difference that survives, and cost less.
    s->cinfo.dct_method = JDCT_IFAST;
    s->cinfo.do_fancy_upsampling = FALSE;
  }
  s->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(&s->cinfo);
  return true;
}

inline unsigned char mul255(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return static_cast<unsigned char>((t + (t >> 8)) >> 8);
}

// Decodes every row into the scaler (output_width x output_height, B G R A rows). Rows the
// data no longer reaches (a file cut short) come out mid-grey, as libjpeg would decode them, but
// without decoding them.
bool decodeRows(Session *s, unsigned char *row, BoxScaler *scaler, bool cmyk, bool inverted) {
  if (setjmp(s->err.jump)) return false;
  jpeg_start_decompress(&s->cinfo);
  const JDIMENSION width = s->cinfo.output_width;
  if (cmyk) {
    s->cmykRow = static_cast<unsigned char *>(std::malloc(std::size_t{width} * 4));
    if (!s->cmykRow) {
      std::snprintf(s->err.message, sizeof s->err.message, "out of memory");
      return false;
    }
  }
  const bool oneScan = !jpeg_has_multiple_scans(&s->cinfo);
  const JDIMENSION rowsPerBlockRow =
      JDIMENSION(s->cinfo.max_v_samp_factor) * JDIMENSION(s->cinfo.min_DCT_scaled_size);
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    const JDIMENSION y = s->cinfo.output_scanline;
    if ((y & 63) == 0 && s->stop->stop_requested()) {
      s->stopped = true;
      return true;
    }
    // Once the data has ended, the next block row holds nothing more.
    if (oneScan && s->err.sawEnd && y % rowsPerBlockRow == 0) {
      scaler->addRows(int(y), int(s->cinfo.output_height), kUndecodedGrey);
      break;
    }
    JSAMPROW in = cmyk ? s->cmykRow : row;
    if (jpeg_read_scanlines(&s->cinfo, &in, 1) != 1) break;
    if (cmyk) {
      // Adobe writes CMYK inverted (0 = full ink); anything else stores ink amounts.
      for (JDIMENSION x = 0; x < width; ++x) {
        const unsigned char *p = s->cmykRow + 4 * x;
        unsigned c = p[0], m = p[1], yy = p[2], k = p[3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          yy = 255 - yy;
          k = 255 - k;
        }
        row[4 * x + 0] = mul255(yy, k);
        row[4 * x + 1] = mul255(m, k);
        row[4 * x + 2] = mul255(c, k);
        row[4 * x + 3] = 255;
      }
    }
    scaler->addOpaqueRow(int(y), row, BoxScaler::Layout::Bgrx); // every JPEG pixel is opaque
  }
  return true;
}

void destroySession(Session *s) {
  if (s->created) jpeg_destroy_decompress(&s->cinfo);
  std::free(s->cmykRow);
  s->created = false;
  s->cmykRow = nullptr;
}

// Owns a Session outside the jump regions and releases it on every return path.
class SessionGuard {
public:
  SessionGuard(int maxScans, const std::stop_token *stop) : s_(new Session) {
    initSession(s_, maxScans);
    s_->stop = stop;
  }
  ~SessionGuard() {
    destroySession(s_);
    delete s_;
  }
  SessionGuard(const SessionGuard &) = delete;
  SessionGuard &operator=(const SessionGuard &) = delete;
  Session *get() const { return s_; }

private:
  Session *s_;
};

QString failure(const Session *s) {
  QString reason = QString::fromLocal8Bit(s->err.message).trimmed();
  if (reason.isEmpty()) reason = QStringLiteral("unknown libjpeg error");
  if (reason.endsWith(u'.')) reason.chop(1);
  return QStringLiteral("The JPEG data cannot be decoded: %1.").arg(reason);
}

int savedOrientation(const Session *s) {
  for (jpeg_saved_marker_ptr m = s->cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6) continue;
    if (std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
    return exifOrientation(m->data, m->data_length);
  }
  return 1;
}

// Turns a picture stored with the given EXIF orientation upright.
QImage orient(const QImage &image, int orientation) {
  switch (orientation) {
  case 2: return image.mirrored(true, false);
  case 3: return image.mirrored(true, true);
  case 4: return image.mirrored(false, true);
  case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
  case 6: return image.transformed(QTransform().rotate(90));
  case 7: return image.transformed(QTransform().rotate(270)).mirrored(true, false);
  case 8: return image.transformed(QTransform().rotate(270));
  default: return image;
  }
}

unsigned outputSide(unsigned side, unsigned scaleNum) {
  return (side * scaleNum + 7) / 8;
}

} // namespace

int exifOrientation(const unsigned char *data, std::size_t size) {
  if (!data || size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
  const unsigned char *t = data + 6; // the TIFF structure
  const std::size_t n = size - 6;
  bool little;
  if (t[0] == 'I' && t[1] == 'I')
    little = true;
  else if (t[0] == 'M' && t[1] == 'M')
    little = false;
  else
    return 1;
  auto u16 = [&](std::size_t at) -> unsigned {
    return little ? t[at] | t[at + 1] << 8 : t[at] << 8 | t[at + 1];
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16
                  : std::uint32_t{u16(at)} << 16 | std::uint32_t{u16(at + 2)};
  };
  if (u16(2) != 42) return 1;
  const std::size_t ifd = u32(4);
  if (ifd < 8 || ifd > n - 2) return 1;
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + std::size_t{12} * i;
    if (entry + 12 > n) break;
    if (u16(entry) != 0x0112) continue;
    if (u16(entry + 2) != 3) return 1; // must be a SHORT
    const unsigned value = u16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

namespace {

// Sequential Huffman-coded data takes at least two bits a block (the shortest codes for its DC
// difference and its end of block): a file that cannot hold that is refused before a row is
// decoded (754 bytes announcing 16400 by 15624 pixels, say, whose decoding from nothing took a
// quarter of a second). Progressive and arithmetic coding can code a block in less.
QString moreThanTheDataHolds(const jpeg_decompress_struct &c, std::int64_t dataBytes) {
  if (dataBytes < 0 || c.progressive_mode || c.arith_code) return {};
  std::int64_t blocks = 0;
  for (int i = 0; i < c.num_components; ++i)
    blocks += std::int64_t{c.comp_info[i].width_in_blocks} * c.comp_info[i].height_in_blocks;
  const std::int64_t need = (blocks * 2 + 7) / 8;
  if (need <= dataBytes) return {};
  return QStringLiteral("The JPEG picture is damaged: its header announces %1 by %2 pixels, which "
                        "need at least %3 bytes of coded data, but the file holds %4.")
      .arg(c.image_width)
      .arg(c.image_height)
      .arg(need)
      .arg(dataBytes);
}

// Everything after the header: checks, scale, decoding, orientation, scaling. `dataBytes` is the
// size of the whole JPEG data, or -1 where it cannot be told.
JpegResult decodeAfterHeader(Session *s, const JpegOptions &opts, std::int64_t dataBytes) {
  JpegResult result;
  const unsigned storedW = s->cinfo.image_width;
  const unsigned storedH = s->cinfo.image_height;
  const std::int64_t pixels = std::int64_t{storedW} * storedH;
  if (pixels > opts.maxPixels) {
    result.error = tooManyPixels(storedW, storedH, opts.maxPixels);
    return result;
  }
  if (const QString error = moreThanTheDataHolds(s->cinfo, dataBytes); !error.isEmpty()) {
    result.error = error;
    return result;
  }
  const int orientation = opts.applyExifOrientation ? savedOrientation(s) : 1;
  const bool swapped = orientation >= 5;
  result.natural = swapped ? QSize(int(storedH), int(storedW)) : QSize(int(storedW), int(storedH));

  QSize target = opts.targetFor ? opts.targetFor(result.natural) : opts.targetSize;
  if (!target.isValid()) target = result.natural;
  if (target.isEmpty()) {
    result.error = QStringLiteral("The picture would be shown with no area.");
    return result;
  }
  const QSize storedTarget = swapped ? target.transposed() : target;

  unsigned scaleNum = 8;
  for (unsigned m = 1; m < 8; ++m) {
    if (outputSide(storedW, m) >= unsigned(storedTarget.width()) &&
        outputSide(storedH, m) >= unsigned(storedTarget.height())) {
      scaleNum = m;
      break;
    }
  }

  const J_COLOR_SPACE space = s->cinfo.jpeg_color_space;
  const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
  if (!cmyk && space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) {
    result.error = QStringLiteral("The JPEG picture uses an unsupported colour space.");
    return result;
  }
  if (!prepareOutput(s, scaleNum, cmyk)) {
    result.error = failure(s);
    return result;
  }
  // Rows go straight into a scaler of the target size: the decoded picture is never held whole.
  const QSize output(int(s->cinfo.output_width), int(s->cinfo.output_height));
  BoxScaler scaler(output, workingSize(output, storedTarget.boundedTo(output)));
  std::vector<unsigned char> row(std::size_t(output.width()) * 4);
  if (!scaler.ok()) {
    result.error = QStringLiteral("There is not enough memory to decode the picture.");
    return result;
  }
  if (!decodeRows(s, row.data(), &scaler, cmyk, s->cinfo.saw_Adobe_marker != 0)) {
    result.error = failure(s);
    return result;
  }
  if (s->stopped) {
    result.error = QLatin1String(kCancelledError);
    return result;
  }

  QImage decoded = orient(scaler.result(), orientation);
  if (decoded.size() != target)
    decoded = decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  decoded = decoded.convertToFormat(QImage::Format_RGB32);
  result.image = std::move(decoded);
  return result;
}

} // namespace

JpegResult decodeJpeg(const QByteArray &bytes, JpegOptions opts) {
  if (bytes.isEmpty()) return {QImage(), QStringLiteral("The JPEG data is empty."), QSize()};
  SessionGuard guard(opts.maxScans, &opts.stop);
  Session *s = guard.get();
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
  if (!readHeader(s, data, static_cast<unsigned long>(bytes.size()), nullptr, opts.maxMemory))
    return {QImage(), failure(s), QSize()};
  return decodeAfterHeader(s, opts, bytes.size());
}

JpegResult decodeJpegFile(std::FILE *file, JpegOptions opts) {
  if (!file) return {QImage(), QStringLiteral("The JPEG file cannot be read."), QSize()};
  // The data runs from here to the end of the file.
  std::int64_t dataBytes = -1;
  if (const long here = std::ftell(file); here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0)
      return {QImage(), QStringLiteral("The JPEG file cannot be read."), QSize()};
    if (end >= here) dataBytes = end - here;
  }
  SessionGuard guard(opts.maxScans, &opts.stop);
  Session *s = guard.get();
  if (!readHeader(s, nullptr, 0, file, opts.maxMemory)) return {QImage(), failure(s), QSize()};
  return decodeAfterHeader(s, opts, dataBytes);
}

} // namespace tintwell::pictures
