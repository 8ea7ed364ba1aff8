// The face the program's windows are stored with, and the fonts built on it.
#pragma once

#include <QFont>

namespace tintwell {

// "ＭＳ Ｐゴシック", the face of every font in the main window and the version box.
inline const char *const kWindowFace =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7"
    "\xE3\x83\x83\xE3\x82\xAF";

// The window face at a character height in pixels.
QFont windowFont(int px, bool bold = false);

// Maps the window face onto faces installed here, and has windowFont ask for
// the face that mapping gives. Call once after the application object exists.
void installFontSubstitutions();

} // namespace tintwell
