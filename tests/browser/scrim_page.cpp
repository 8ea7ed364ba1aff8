// The scrim as a browser draws it: writes a page whose body rule is what
// Copy as CSS gives with the scrim on, over a picture of a photograph's kind,
// and reads back the browser's screenshot of it.
//
//   scrim_page write DIR        DIR/photo.png and DIR/page.html; prints the scrim
//   scrim_page check DIR SHOT   the lowest ratio of each word over the shot's
//                               picture area; fails where one is below 4.5:1
#include "Contrast.h"
#include "Output.h"
#include "Scrim.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace tintwell;

namespace {

constexpr int kSide = 150;

// The page: light words on a dark Back, as over a dark photograph.
Palette page() {
  Palette p;
  p[Slot::Back] = {0x10, 0x20, 0x40};
  p[Slot::Text] = {0xF0, 0xF0, 0xF0};
  p[Slot::Link] = {0x99, 0xCC, 0xFF};
  p[Slot::VLink] = {0xFF, 0xCC, 0x66};
  p[Slot::ALink] = {0xFF, 0x99, 0xCC};
  return p;
}

std::vector<Rgb> words(const Palette &p) {
  return {p[Slot::Text], p[Slot::Link], p[Slot::VLink], p[Slot::ALink]};
}

// Smooth areas of many colours with grain, from a fixed seed.
QImage photo() {
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> grain(-12, 12);
  QImage image(kSide, kSide, QImage::Format_RGB32);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const auto channel = [&](double f, double phase) {
        const double base = 128 + 100 * std::sin(x * f + phase) * std::cos(y * f * 0.7 - phase);
        return std::clamp(static_cast<int>(base) + grain(rng), 0, 255);
      };
      const int r = channel(0.05, 0.3), g = channel(0.037, 1.1), b = channel(0.061, 2.0);
      image.setPixel(x, y, qRgb(r, g, b));
    }
  return image;
}

std::vector<Rgb> pixels(const QImage &image) {
  std::vector<Rgb> v;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const QRgb c = image.pixel(x, y);
      v.push_back({static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                   static_cast<std::uint8_t>(qBlue(c))});
    }
  return v;
}

int write(const QDir &dir) {
  const QImage picture = photo();
  if (!picture.save(dir.filePath(QStringLiteral("photo.png")))) return 2;
  const Palette p = page();
  const ScrimFit fit = fitScrim(pixels(picture), p[Slot::Back], words(p));
  if (!fit.scrim || fit.scrim->hundredths == 0) {
    std::fprintf(stderr, "the picture needs no scrim, or none does\n");
    return 2;
  }
  const std::string css =
      cssRulesWith(p, scrimBackground(fit.scrim->colour, fit.scrim->hundredths, U"photo.png"));
  QFile html(dir.filePath(QStringLiteral("page.html")));
  if (!html.open(QIODevice::WriteOnly)) return 2;
  html.write("<!DOCTYPE html>\n<html><head><style>\n");
  html.write(css.c_str());
  // A page with content: the root box spans the view. A gradient, which has no
  // size of its own, covers the root box alone; on an empty page that is nothing.
  html.write("html, body { margin: 0; height: 100%; }\n</style></head><body></body></html>\n");
  std::printf("%s\n%s", scrimText(*fit.scrim).c_str(), css.c_str());
  return 0;
}

int check(const QString &shotPath) {
  const QImage shot = QImage(shotPath).convertToFormat(QImage::Format_RGB32);
  if (shot.width() < kSide || shot.height() < kSide) {
    std::fprintf(stderr, "no screenshot of at least %dx%d\n", kSide, kSide);
    return 2;
  }
  const std::vector<Rgb> seen = pixels(shot);
  int status = 0;
  for (const Rgb w : words(page())) {
    const double lowest = contrastSpread(w, seen)->lowest;
    std::printf("%s: lowest %s over the browser's picture\n", webColour(w).c_str(),
                formatContrast(lowest).c_str());
    if (!meetsContrast(lowest, kContrastAA)) status = 1;
  }
  return status;
}

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QLatin1String("write")) return write(QDir(args[2]));
  if (args.size() == 4 && args[1] == QLatin1String("check")) return check(args[3]);
  std::fprintf(stderr, "usage: scrim_page write DIR | check DIR SHOT\n");
  return 2;
}
