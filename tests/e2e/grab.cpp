// Screenshot and pixel check for the end-to-end scripts: grabs one X window
// (or the whole screen) from the X server, in device pixels, or reads a PNG
// that another tool took (grim on Wayland), saves it as PNG and checks pixel
// colours in it.
//
//   e2e_grab [--window ID | --file IN.png] [--out FILE.png] [--pixel X,Y=RRGGBB]...
//            [--crop X,Y,W,H] [--any X,Y,W,H=RRGGBB]...
//
//   --window ID          the X window to grab (decimal or 0x hex); the whole screen without it
//   --file IN.png        check this picture instead of grabbing (no X display needed)
//   --crop X,Y,W,H       keep only this part of the picture (before saving and checking)
//   --out FILE.png       where to save the picture
//   --pixel X,Y=RRGGBB   the pixel at X,Y has exactly this colour
//   --any X,Y,W,H=RRGGBB at least one pixel of the rectangle has exactly this colour
//   --changed X,Y,W,H=OTHER.png  at least one pixel of the rectangle differs from OTHER.png
//
// Exits 0 when every check holds, 1 when one fails (each failure is printed with
// the colour expected and the colour seen), 2 on bad arguments or when nothing
// could be grabbed. It grabs on the X display, at scale 1, whatever the
// environment asks of Qt.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

struct Check {
  QRect area;
  bool anyPixel = false;
  QRgb colour = 0;
  QString text;
  QImage other; // --changed: the picture to differ from
};

std::optional<Check> parseChanged(const QString &text) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d+),(\\d+),(\\d+),(\\d+)=(.+)$"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  Check c;
  c.text = text;
  c.area = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                 m.captured(4).toInt());
  if (!c.other.load(m.captured(5))) return std::nullopt;
  return c;
}

std::optional<Check> parseCheck(const QString &text, bool anyPixel) {
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d+),(\\d+)(?:,(\\d+),(\\d+))?=#?([0-9A-Fa-f]{6})$"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch() || m.hasCaptured(3) != anyPixel) return std::nullopt;
  Check c;
  c.anyPixel = anyPixel;
  c.text = text;
  c.area = QRect(m.captured(1).toInt(), m.captured(2).toInt(), anyPixel ? m.captured(3).toInt() : 1,
                 anyPixel ? m.captured(4).toInt() : 1);
  c.colour = 0xFF000000u | m.captured(5).toUInt(nullptr, 16);
  return c;
}

QString hex(QRgb c) {
  return QStringLiteral("#%1").arg(c & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// Empty when the check holds; otherwise what was seen instead.
QString failure(const QImage &image, const Check &c) {
  if (!image.rect().contains(c.area))
    return QStringLiteral("outside the %1x%2 picture").arg(image.width()).arg(image.height());
  if (!c.other.isNull()) {
    if (!c.other.rect().contains(c.area)) return QStringLiteral("outside the other picture");
    for (int y = c.area.top(); y <= c.area.bottom(); ++y)
      for (int x = c.area.left(); x <= c.area.right(); ++x)
        if ((image.pixel(x, y) | 0xFF000000u) != (c.other.pixel(x, y) | 0xFF000000u)) return {};
    return QStringLiteral("every pixel there is as in the other picture");
  }
  if (!c.anyPixel) {
    const QRgb seen = image.pixel(c.area.topLeft()) | 0xFF000000u;
    return seen == c.colour ? QString() : QStringLiteral("saw %1").arg(hex(seen));
  }
  for (int y = c.area.top(); y <= c.area.bottom(); ++y)
    for (int x = c.area.left(); x <= c.area.right(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) == c.colour) return {};
  return QStringLiteral("no pixel of that colour there (centre pixel %1)")
      .arg(hex(image.pixel(c.area.center()) | 0xFF000000u));
}

int usage(const char *why) {
  std::fprintf(stderr, "e2e_grab: %s\n", why);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  bool fromFile = false;
  for (int i = 1; i < argc; ++i)
    fromFile = fromFile || std::strcmp(argv[i], "--file") == 0;
  qputenv("QT_QPA_PLATFORM", fromFile ? "offscreen" : "xcb");
  for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                           "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"})
    qunsetenv(name);
  QGuiApplication app(argc, argv);

  WId window = 0;
  QString in, out;
  std::optional<QRect> crop;
  std::vector<Check> checks;
  const QStringList args = QGuiApplication::arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    if (i + 1 >= args.size()) return usage("every option needs a value");
    const QString value = args[++i];
    if (arg == QLatin1String("--window")) {
      bool ok = false;
      window = static_cast<WId>(value.toULongLong(&ok, 0));
      if (!ok || window == 0) return usage("--window needs an X window id");
    } else if (arg == QLatin1String("--changed")) {
      const auto check = parseChanged(value);
      if (!check) return usage("--changed reads X,Y,W,H=OTHER.png (a readable PNG)");
      checks.push_back(*check);
    } else if (arg == QLatin1String("--file")) {
      in = value;
    } else if (arg == QLatin1String("--crop")) {
      const QStringList parts = value.split(QLatin1Char(','));
      bool ok = parts.size() == 4;
      int n[4] = {};
      for (int k = 0; ok && k < 4; ++k)
        n[k] = parts[k].toInt(&ok);
      if (!ok || n[2] <= 0 || n[3] <= 0) return usage("--crop needs X,Y,W,H");
      crop = QRect(n[0], n[1], n[2], n[3]);
    } else if (arg == QLatin1String("--out")) {
      out = value;
    } else if (arg == QLatin1String("--pixel") || arg == QLatin1String("--any")) {
      const auto check = parseCheck(value, arg == QLatin1String("--any"));
      if (!check) return usage("checks read --pixel X,Y=RRGGBB or --any X,Y,W,H=RRGGBB");
      checks.push_back(*check);
    } else {
      return usage("unknown option");
    }
  }

  QImage image;
  if (fromFile) {
    if (!image.load(in)) return usage("cannot read the picture given with --file");
  } else {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return usage("no screen");
    image = screen->grabWindow(window).toImage();
  }
  if (image.isNull()) return usage("the grab gave no picture");
  if (crop) {
    if (!image.rect().contains(*crop)) return usage("--crop reaches outside the picture");
    image = image.copy(*crop);
  }
  if (!out.isEmpty() && !image.save(out, "PNG")) return usage("cannot write the picture");

  int failures = 0;
  for (const Check &c : checks) {
    const QString seen = failure(image, c);
    if (seen.isEmpty()) continue;
    ++failures;
    if (c.other.isNull())
      std::fprintf(stderr, "pixel check %s: expected %s, %s\n", qPrintable(c.text),
                   qPrintable(hex(c.colour)), qPrintable(seen));
    else
      std::fprintf(stderr, "pixel check --changed %s: %s\n", qPrintable(c.text), qPrintable(seen));
  }
  return failures == 0 ? 0 : 1;
}
