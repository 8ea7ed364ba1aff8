// How long the window stops answering while the picture chooser's selection moves through a
// folder: the longest gap between the ticks of a 5 ms heartbeat timer on the UI thread. The
// folder holds 20 mixed pictures: 24-megapixel JPEGs, EMF and WMF metafiles (rendered by the
// helper process), PNG, BMP, TIFF and SVG. The selection moves to the next file every 50 ms, as
// with the arrow key held down.
//
// Side by side in one run: the preview made on the UI thread as the selection changes (a plain
// file dialog whose preview calls loadPicture directly, as the chooser used to) against the
// picture chooser, whose previews are made on its loader's thread; the same walk through a
// dialog without a preview gives the floor (timer and scheduling noise of the machine).

#include "Helper.h"
#include "Picture.h"
#include "PictureDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kHeartbeatMs = 5;
constexpr int kStepMs = 50;
constexpr int kPasses = 3;

QImage pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(20, 90, 160));
  g.setColorAt(1, QColor(230, 180, 40));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(Qt::white, w / 200.0));
  for (int i = 0; i < 40; ++i)
    p.drawEllipse(QPointF(w * (i % 8) / 8.0, h * (i / 8) / 5.0), w / 20.0, h / 14.0);
  return image;
}

// A placeable WMF of a few rectangles, for when the shared metafiles are not there.
QByteArray fixtureWmf(int variant) {
  QByteArray records;
  const auto put16 = [](QByteArray &b, unsigned v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
  };
  const auto record = [&](unsigned function, std::initializer_list<unsigned> params) {
    const unsigned words = 3 + unsigned(params.size());
    put16(records, words & 0xFFFF);
    put16(records, words >> 16);
    put16(records, function);
    for (unsigned v : params)
      put16(records, v);
  };
  record(0x020B, {0, 0});
  record(0x020C, {500, 1000});
  record(0x02FC, {0, 0x80FFu - unsigned(variant) * 16u, 0x0000, 0});
  record(0x012D, {0});
  for (int i = 0; i < 50; ++i)
    record(0x041B,
           {unsigned(400 - i * 4), unsigned(900 - i * 8), unsigned(i * 4), unsigned(i * 8)});
  record(0x0000, {});
  QByteArray header;
  const auto put32 = [&](QByteArray &b, quint32 v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  put32(header, 0x9AC6CDD7u);
  put16(header, 0);
  for (unsigned v : {0u, 0u, 1000u, 500u})
    put16(header, v);
  put16(header, 1000);
  put32(header, 0);
  quint16 sum = 0;
  for (int i = 0; i < 10; ++i)
    sum ^= quint16(quint8(header[2 * i]) | quint8(header[2 * i + 1]) << 8);
  put16(header, sum);
  QByteArray standard;
  put16(standard, 1);
  put16(standard, 9);
  put16(standard, 0x0300);
  put32(standard, quint32((18 + records.size()) / 2));
  put16(standard, 1);
  put32(standard, 60);
  put16(standard, 0);
  return header + standard + records;
}

QStringList makeFolder(const QTemporaryDir &dir) {
  QStringList files;
  const auto save = [&](const QString &name, const QImage &image, const char *format) {
    const QString path = dir.filePath(name);
    if (!image.save(path, format, format == QByteArray("JPG") ? 90 : -1))
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    files << path;
  };
  const auto copy = [&](const QString &from) {
    const QString path = dir.filePath(QFileInfo(from).fileName());
    if (QFile::copy(from, path)) files << path;
  };
  const QImage photo = pattern(6000, 4000);
  for (int i = 0; i < 5; ++i)
    save(QStringLiteral("photo%1.jpg").arg(i), i % 2 ? photo.mirrored(true, false) : photo, "JPG");
  const QDir shared(QStringLiteral(TINTWELL_SHARED_PICTURES));
  for (const char *name : {"emf/test-025.emf", "emf/test-050.emf", "emf/test-100.emf",
                           "emf/drawing.emf", "wmf/examples_fulltest.wmf", "wmf/examples_ant.wmf",
                           "wmf/examples_text.wmf", "wmf/drawing.wmf"})
    if (shared.exists(QLatin1String(name))) copy(shared.filePath(QLatin1String(name)));
  for (int i = 0; files.size() < 13; ++i) {
    const QString path = dir.filePath(QStringLiteral("drawing%1.wmf").arg(i));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(fixtureWmf(i));
    files << path;
  }
  const QImage medium = pattern(2000, 1500);
  for (int i = 0; i < 3; ++i)
    save(QStringLiteral("screen%1.png").arg(i), medium, "PNG");
  for (int i = 0; i < 2; ++i)
    save(QStringLiteral("scan%1.bmp").arg(i), pattern(1500, 1000), "BMP");
  save(QStringLiteral("scan.tif"), pattern(1200, 900), "TIFF");
  const QString svg = dir.filePath(QStringLiteral("logo.svg"));
  QFile f(svg);
  if (f.open(QIODevice::WriteOnly))
    f.write("<svg xmlns='http://www.w3.org/2000/svg' width='400' height='300'>"
            "<circle cx='200' cy='150' r='120' fill='teal'/></svg>");
  files << svg;
  return files;
}

// One walk through the folder: the longest heartbeat gap, in ms.
double walk(QFileDialog &dialog, const QStringList &files, const std::function<bool()> &busy) {
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  heartbeat.setInterval(kHeartbeatMs);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  QEventLoop loop;
  int next = 0;
  QTimer stepper;
  stepper.setInterval(kStepMs);
  QObject::connect(&stepper, &QTimer::timeout, [&] {
    if (next < files.size()) {
      emit dialog.currentChanged(files[next++]);
      return;
    }
    if (!busy()) loop.quit(); // the last preview is on screen
  });
  clock.start();
  heartbeat.start();
  stepper.start();
  loop.exec();
  return double(longest) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tintwell::pictures::setHelperFolder(QStringLiteral(TINTWELL_HELPER_DIR));
  tintwell::pictures::setSpareHelpers(true); // as the program runs its helpers
  QTemporaryDir dir;
  const QStringList files = makeFolder(dir);
  std::printf("folder: %lld pictures (5 JPEG 6000x4000, metafiles, PNG, BMP, TIFF, SVG); "
              "selection moves every %d ms; heartbeat %d ms\n",
              static_cast<long long>(files.size()), kStepMs, kHeartbeatMs);

  // The preview made on the UI thread, as the selection changes.
  QFileDialog plain;
  plain.setOption(QFileDialog::DontUseNativeDialog);
  plain.setDirectory(dir.path());
  QLabel pane;
  QObject::connect(&plain, &QFileDialog::currentChanged, [&](const QString &path) {
    pane.clear();
    const auto result = tintwell::pictures::loadPicture(path, pane.devicePixelRatioF());
    if (result.picture && !result.picture->image.isNull())
      pane.setPixmap(QPixmap::fromImage(result.picture->image));
  });
  plain.show();

  tintwell::PictureDialog chooser;
  chooser.setDirectory(dir.path());
  chooser.show();
  QApplication::processEvents();

  // The floor: the same walk through a dialog without any preview.
  QFileDialog bare;
  bare.setOption(QFileDialog::DontUseNativeDialog);
  bare.setDirectory(dir.path());
  bare.show();
  QApplication::processEvents();

  std::vector<double> floor, onUiThread, chooserStalls;
  for (int pass = 0; pass < kPasses; ++pass) {
    floor.push_back(walk(bare, files, [] { return false; }));
    onUiThread.push_back(walk(plain, files, [] { return false; }));
    chooserStalls.push_back(walk(chooser, files, [&] { return chooser.isLoadingPreview(); }));
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto worst = [](const std::vector<double> &v) {
    return *std::max_element(v.begin(), v.end());
  };
  std::printf("longest UI stall, median of %d walks (worst):\n", kPasses);
  std::printf("  no preview (floor)       : %7.1f ms (%.1f)\n", median(floor), worst(floor));
  std::printf("  preview on the UI thread : %7.1f ms (%.1f)\n", median(onUiThread),
              worst(onUiThread));
  std::printf("  picture chooser          : %7.1f ms (%.1f)\n", median(chooserStalls),
              worst(chooserStalls));
  std::printf("  ratio                    : %7.1fx shorter\n",
              median(onUiThread) / median(chooserStalls));
  return 0;
}
