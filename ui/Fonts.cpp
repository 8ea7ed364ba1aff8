#include "Fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace tintwell {

namespace {

// The installed face the window face maps to, once the mapping is installed.
QString &installedFace() {
  static QString face;
  return face;
}

} // namespace

QFont windowFont(int px, bool bold) {
  QFont f(installedFace().isEmpty() ? QString::fromUtf8(kWindowFace) : installedFace());
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

void installFontSubstitutions() {
  const QString face = QString::fromUtf8(kWindowFace);
  QFont::insertSubstitutions(face, {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                    QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                    QStringLiteral("VL PGothic"), QStringLiteral("DejaVu Sans")});
  // The fonts then ask for the face they get, as Qt would choose it: the window face if it is
  // installed, else its first installed stand-in. Asked for a face that is not installed, Qt
  // looks for fallbacks in fontconfig, which costs a font's first use more than all else.
  for (const QString &candidate : QStringList{face} + QFont::substitutes(face))
    if (QFontDatabase::hasFamily(candidate)) {
      installedFace() = candidate;
      return;
    }
}

} // namespace tintwell
