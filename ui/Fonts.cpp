#include "Fonts.h"

#include <QString>
#include <QStringList>

namespace tintwell {

QFont windowFont(int px, bool bold) {
  QFont f(QString::fromUtf8(kWindowFace));
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

void installFontSubstitutions() {
  QFont::insertSubstitutions(QString::fromUtf8(kWindowFace),
                             {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                              QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                              QStringLiteral("VL PGothic"), QStringLiteral("DejaVu Sans")});
}

} // namespace tintwell
