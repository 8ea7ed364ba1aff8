#pragma once

// What a picture load gives back, whether the picture was decoded here or by a helper process.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace tintwell::pictures {

enum class PictureKind { Bitmap, Icon, Metafile, Jpeg, Other };

struct LoadedPicture {
  // Ready to draw: fitted x devicePixelRatio pixels (its devicePixelRatio set accordingly),
  // ARGB32_Premultiplied, transparent where the rules say. Null when the fitted size is empty
  // (a 1000 by 3 picture is shown 150 by 0).
  QImage image;
  QSize natural; // natural size (after EXIF orientation; metafiles: frame at 96 dpi)
  QSize fitted;  // fitToBox(natural)
  PictureKind kind = PictureKind::Other;
};

struct LoadResult {
  std::optional<LoadedPicture> picture;
  QString error; // one sentence naming the reason; the caller adds the file name
};

// The error of a load that was cancelled through its stop token.
inline constexpr char kCancelledError[] = "The load was cancelled.";

// The error of a load whose picture's memory could not be had.
inline constexpr char kNotEnoughMemoryError[] = "There is not enough memory to show the picture.";

} // namespace tintwell::pictures
