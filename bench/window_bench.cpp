// The main window with its Contrast window open and a 150 x 150 picture in
// the preview, run the way the program runs: every change is followed by the
// event loop, which repaints both windows (offscreen platform, raster
// painting). Two figures:
//
// - a colour pick on the Link group that changes all three channels: how many
//   times the Contrast window recomputes its figures per pick, and how long a
//   pick takes up to the end of its repaint;
// - a 256-step drag of a slider (Back R, which every figure depends on, and
//   Link R, which moves one word's figures): the time of each step, from
//   the slider's change to the end of its repaint, as median, 99th
//   percentile and worst, both as wall-clock time and as the CPU time the
//   program's thread spent (on a shared machine the wall clock also counts
//   the time other processes held the CPU); the refreshes per step, and how
//   many widgets of each window paint per step (every widget counted, not
//   only the windows);
// - the same drag on a bare QScrollBar, connected to nothing, placed in the
//   same main window: the floor a slider's own repaint sets, and the ratio of
//   a channel slider's CPU per step to it.
//
// It finds the controls by name, opens the Contrast window as F7 does and
// loads the picture through Load Picture, so the same source measures any
// version of the window. The picture has a transparent corner and a
// half-transparent band, so Back shows through it. Options: --picks N
// (default 200), --drags N (default 8 drags of each slider).
//
// With --serve it measures nothing itself: it shows the same windows on the
// session's display (the bare scroll bar included), prints "ready" and the
// places of the bare scroll bar, BScR and LScR in the main window's client
// area ("bare X Y W H"), and runs until it is ended, for bench/drag_cpu.sh to
// drag with real input and read its CPU time from outside.
#include "ContrastWindow.h"
#include "Desktop.h"
#include "Main.h"
#include "Picture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <time.h>
#include <vector>

#if __has_include("Page.h")
#include "PageFace.h"
#define TINTWELL_HAS_PAGE_MODEL 1
#elif __has_include("PageFace.h")
#include "PageFace.h"
#define TINTWELL_HAS_PAGE_FACE 1
#endif

namespace {

// A desktop whose choosers answer at once: the colour chooser with the next
// colour of a fixed sequence, the picture chooser with the benchmark's picture.
class ScriptedDesktop : public tintwell::Desktop {
public:
  QColor colour;
  QString picture;
  bool runColourDialog(QColorDialog &dialog) override {
    dialog.setCurrentColor(colour);
    return true;
  }
  std::optional<QString> runPictureDialog(QFileDialog &) override { return picture; }
  // A message would wait for a click that never comes: it ends the run instead.
  void showError(QWidget *, const QString &caption, const QString &text) override {
    std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    std::exit(1);
  }
};

// Counts the paint events of every widget, by the window it belongs to.
class PaintCounter : public QObject {
public:
  QWidget *main = nullptr;
  QWidget *contrast = nullptr;
  int mainPaints = 0, contrastPaints = 0;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    const QWidget *window = static_cast<QWidget *>(watched)->window();
    if (window == main) ++mainPaints;
    if (window == contrast) ++contrastPaints;
    return false;
  }
};

struct Figures {
  double median = 0, p99 = 0, worst = 0;
};

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const auto at = [&ms](double q) {
    const auto i = static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1) + 0.5);
    return ms[std::min(i, ms.size() - 1)];
  };
  return {at(0.5), at(0.99), ms.back()};
}

// Runs the event loop until nothing is left to do: posted events, the
// repaints they ask for, and the flush to the screen.
void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
}

double msSince(const QElapsedTimer &t) {
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// CPU time of this thread in milliseconds.
double cpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

int intOption(int argc, char **argv, const char *name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], name) == 0) return std::max(1, atoi(argv[i + 1]));
  return fallback;
}

} // namespace

int main(int argc, char **argv) {
  bool serve = false;
  for (int i = 1; i < argc; ++i)
    serve = serve || qstrcmp(argv[i], "--serve") == 0;
  if (!serve) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The picture helpers of this build tree: app/ beside bench/.
  const QString helpers =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../app"));
  if (QFileInfo(helpers + QStringLiteral("/tintwell-picture")).isExecutable())
    tintwell::pictures::setHelperFolder(helpers);
  const int picks = intOption(argc, argv, "--picks", 200);
  const int drags = intOption(argc, argv, "--drags", 8);

  // A 150 x 150 picture of many colours (fixed seed), shown at its own size:
  // transparent in its top-left corner, half transparent in a band.
  QTemporaryDir dir;
  QImage picture(150, 150, QImage::Format_ARGB32);
  std::mt19937 random(12);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const int alpha = x < 40 && y < 40 ? 0 : y >= 100 && y < 120 ? 128 : 255;
      picture.setPixel(
          x, y, qRgba(x * 255 / 149, y * 255 / 149, static_cast<int>(random() % 256), alpha));
    }
  const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
  if (!picture.save(picturePath, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(picturePath));
    return 1;
  }

  auto owned = std::make_unique<ScriptedDesktop>();
  ScriptedDesktop &desktop = *owned;
  desktop.picture = picturePath;
  TMainForm form(std::move(owned));
  form.show();
  const auto control = [&form](const char *name) {
    return form.findChild<QWidget *>(QLatin1String(name));
  };
  qobject_cast<QAbstractButton *>(control("ButtonIMG"))->click();
#ifdef TINTWELL_HAS_PAGE_MODEL
  tintwell::ContrastWindow *contrast = tintwell::ContrastWindow::open(form.face(), form);
#else
  tintwell::ContrastWindow *contrast = tintwell::ContrastWindow::open(form);
#endif
  settle();
  // The picture loads on another thread (and, for some kinds, in a helper).
  QElapsedTimer waited;
  waited.start();
  while (control("Image")->size() != QSize(150, 150) && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  if (control("Image")->size() != QSize(150, 150) || !contrast->isVisible()) {
    std::fprintf(stderr, "the picture or the Contrast window is not shown\n");
    return 1;
  }

  // Contrast refreshes: the Contrast window recomputes everything for each
  // notice it gets while it is shown.
  int notices = 0;
#if defined(TINTWELL_HAS_PAGE_MODEL)
  const char *version = "one page model, one notice per action";
  QObject::connect(&form.face(), &tintwell::PageFace::changed, [&notices] { ++notices; });
#elif defined(TINTWELL_HAS_PAGE_FACE)
  const char *version = "one face, coalesced notices";
  QObject::connect(&form.face(), &tintwell::PageFace::coloursChanged, [&notices] { ++notices; });
  QObject::connect(&form.face(), &tintwell::PageFace::pictureChanged, [&notices] { ++notices; });
#else
  const char *version = "a refresh per recalculation";
  QObject::connect(&form, &TMainForm::recalculated, [&notices] { ++notices; });
#endif
  PaintCounter paints;
  paints.main = &form;
  paints.contrast = contrast;
  // The floor: a bare scroll bar of the same size, look and range in the same
  // window, connected to nothing.
  auto *channel = qobject_cast<QScrollBar *>(control("BScR"));
  auto *bare = new QScrollBar(Qt::Horizontal, &form);
  bare->setObjectName(QStringLiteral("bare"));
  bare->setRange(0, 255);
  bare->setStyle(channel->style());
  // Beside the tag group's caption, where the window has room.
  bare->setGeometry(QRect(QPoint(150, 4), channel->size()));
  bare->show();
  settle();

  if (serve) {
    form.activateWindow();
    for (const char *name : {"bare", "BScR", "LScR"}) {
      const QWidget *w = control(name);
      const QPoint at = w->mapTo(&form, QPoint(0, 0));
      std::printf("%s %d %d %d %d\n", name, at.x(), at.y(), w->width(), w->height());
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
  }
  app.installEventFilter(&paints);

  std::printf("window_bench (%s): 150x150 picture, Contrast window open, offscreen\n", version);

  // Colour picks on the Link group: each colour differs from the last in all three channels.
  QObject *linkPick = control("ColorPicButtonLink");
  std::vector<double> pickMs, pickCpuMs;
  int pickNotices = 0;
  for (int i = 0; i < picks + 10; ++i) {
    const int v = 40 + (i % 2) * 150 + (i * 7) % 40;
    desktop.colour = QColor(v, 255 - v, (v * 3) % 256);
    notices = 0;
    QElapsedTimer t;
    t.start();
    const double cpu = cpuMs();
    form.ColorPicButtonClick(linkPick);
    settle();
    if (i < 10) continue; // warm-up
    pickMs.push_back(msSince(t));
    pickCpuMs.push_back(cpuMs() - cpu);
    pickNotices += notices;
  }
  const Figures pick = figures(pickMs), pickCpu = figures(pickCpuMs);
  std::printf("pick   Link, 3 channels : contrast refreshes per pick %.2f; wall median %.2f ms, "
              "p99 %.2f ms; CPU median %.2f ms, p99 %.2f ms\n",
              static_cast<double>(pickNotices) / picks, pick.median, pick.p99, pickCpu.median,
              pickCpu.p99);

  double bareCpuMedian = 0;
  for (const char *name : {"bare", "BScR", "LScR"}) {
    auto *slider = qobject_cast<QScrollBar *>(control(name));
    std::vector<double> stepMs, stepCpuMs;
    int stepNotices = 0;
    for (int d = 0; d < drags + 1; ++d) {
      slider->setValue(0);
      settle();
      if (d == 1) paints.mainPaints = paints.contrastPaints = 0;
      for (int v = 1; v <= 255; ++v) {
        notices = 0;
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        slider->setValue(v);
        settle();
        if (d == 0) continue; // warm-up
        stepMs.push_back(msSince(t));
        stepCpuMs.push_back(cpuMs() - cpu);
        stepNotices += notices;
      }
    }
    const Figures step = figures(stepMs), cpu = figures(stepCpuMs);
    const auto steps = static_cast<double>(stepMs.size());
    if (qstrcmp(name, "bare") == 0) bareCpuMedian = cpu.median;
    std::printf(
        "drag   %-4s 0..255      : per step incl. repaint: wall median %.3f ms, p99 %.3f ms, "
        "worst %.2f ms; CPU median %.3f ms (%.1fx the bare scroll bar), p99 %.3f ms, "
        "worst %.2f ms; refreshes %.2f; widgets painted: main window %.2f, Contrast "
        "window %.2f per step\n",
        name, step.median, step.p99, step.worst, cpu.median,
        bareCpuMedian > 0 ? cpu.median / bareCpuMedian : 0.0, cpu.p99, cpu.worst,
        stepNotices / steps, paints.mainPaints / steps, paints.contrastPaints / steps);
  }
  return 0;
}
