#pragma once

// What the picture loader and the metafile helper both need to know about picture files, in one
// place and without Qt: telling the format from the first bytes, the metafile headers' minimum
// sizes, little-endian reading, the device raster a fitted picture is drawn at, and the limits.

#include "Fit.h"

#include <cstddef>
#include <cstdint>

namespace tintwell::pictures {

// Gzip is data compressed with gzip: an SVG drawing (.svgz) if it inflates to one.
enum class Format { Bmp, Ico, Cur, Jpeg, Png, Gif, WebP, Tiff, Svg, Gzip, Emf, Wmf, Unknown };

// How many first bytes sniff() looks at, at most.
inline constexpr std::size_t kSniffBytes = 4096;

// Tells the format from the first bytes of a file (the file name plays no part).
Format sniff(const unsigned char *data, std::size_t size);

// The same for an open file: its first kSniffBytes bytes (read at offset 0).
Format sniffFile(int fd);

// An SVG drawing's first bytes: markup whose head holds an <svg element.
bool looksLikeSvg(const unsigned char *data, std::size_t size);

// Metafile headers: an EMF's header record, the placeable WMF's header before the plain WMF
// header, the plain WMF header. Data shorter than these is not taken for a metafile.
inline constexpr std::size_t kEmfHeaderSize = 88;
inline constexpr std::size_t kPlaceableHeaderSize = 22;
inline constexpr std::size_t kWmfHeaderSize = 18;

bool isEmf(const unsigned char *data, std::size_t size);
bool isPlaceableWmf(const unsigned char *data, std::size_t size);
bool isPlainWmf(const unsigned char *data, std::size_t size);

// A metafile's frame at 96 dpi, from its header: an EMF's frame (hundredths of a millimetre), a
// placeable WMF's bounding box (in units of 1/inch inch). A plain WMF's header gives no size: only
// the metafile library can tell it, by playing the records.
enum class FrameStatus { Known, Unknown, TooLarge, NoResolution, NotMetafile };
struct MetafileFrame {
  FrameStatus status;
  FitSize natural;
};
inline constexpr int kMaxMetafileSide = 1 << 15; // larger frames are refused
MetafileFrame metafileFrame(const unsigned char *data, std::size_t size);
// The frame a metafile library measured, checked the same way (sides may come negative).
MetafileFrame checkedFrame(long width, long height);

// Little-endian values at data[at]; the caller makes sure the bytes are there.
inline std::uint16_t le16(const unsigned char *data, std::size_t at) {
  return std::uint16_t(data[at] | data[at + 1] << 8);
}
inline std::uint32_t le32(const unsigned char *data, std::size_t at) {
  return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
         std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
}
inline std::int16_t le16s(const unsigned char *data, std::size_t at) {
  return static_cast<std::int16_t>(le16(data, at));
}
inline std::int32_t le32s(const unsigned char *data, std::size_t at) {
  return static_cast<std::int32_t>(le32(data, at));
}

// The device pixels a picture shown `fitted` (device-independent pixels) is drawn at on a screen
// of the given device pixel ratio: each side times the ratio, rounded half away from zero. The
// loader computes it once and hands it to whoever draws (the metafile helper draws exactly this).
FitSize rasterSize(FitSize fitted, double devicePixelRatio);

// A device pixel ratio outside kMinDevicePixelRatio..kMaxDevicePixelRatio (Fit.h) taken as 1.
double saneDevicePixelRatio(double ratio);

// Limits. A picture with more pixels than this cannot be a real one (a 1 KB file announcing
// 60000 by 60000 pixels); it is refused before decoding.
inline constexpr std::int64_t kMaxPicturePixels = 1'000'000'000;
// The working memory one load may use, whatever the picture's pixel count: decoders stream rows
// and scale them down as they come.
inline constexpr std::size_t kLoadMemoryBudget = 48u << 20;
// The exception: a progressive (or multi-scan) JPEG keeps its whole coefficient buffer until its
// last scan, 2 bytes a sample, which is inherent to the format: 300 MB for 100 million pixels at
// 4:2:0, 600 MB at 4:4:4. libjpeg gets this as its cap; it fits the helper's address space. A
// lossless WebP's pixels and compressed data (libwebp holds them all, 4 bytes a pixel) get the same
// cap.
inline constexpr std::size_t kJpegCoefficientBudget = 640u << 20;
// Formats read whole into memory (metafiles, icons, GIF, SVG) are refused above this size.
inline constexpr std::int64_t kMaxWholeReadFileSize = 32 << 20;

} // namespace tintwell::pictures
