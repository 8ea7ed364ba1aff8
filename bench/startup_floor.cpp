// The floor for bench/startup.sh: a plain Qt window with the same kinds and
// number of controls as Tintwell's main window, at the same places, with no
// styling at all (no fonts, colours, pictures or handlers). Starting Tintwell
// can hardly be faster than starting this.
//
// With TINTWELL_EXIT_WHEN_SHOWN=1 in the environment the program quits by
// itself as soon as its window has been painted for the first time.
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

// Quits the application after the first paint of the watched window.
class QuitAfterFirstPaint : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, qApp, [] {
        // As the program reports it, for the benchmark's processor-time column.
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::fprintf(stderr, "first paint after %.2f ms of CPU\n",
                     double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        QCoreApplication::quit();
      });
    }
    return false;
  }
};

template <typename W, typename... Args>
W *place(QWidget *parent, int x, int y, int w, int h, Args &&...args) {
  auto *widget = new W(std::forward<Args>(args)..., parent);
  widget->setGeometry(x, y, w, h);
  return widget;
}

void buildColourGroup(QWidget *window, const char *name, int x, int y, bool onOff) {
  auto *group = place<QGroupBox>(window, x, y, 161, 80, QString::fromLatin1(name));
  const std::array<const char *, 3> channels{"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    const int row = 20 + 18 * i;
    place<QLabel>(group, 10, row, 11, 13, QString::fromLatin1(channels[i]));
    auto *bar = place<QScrollBar>(group, 24, row + 2, 100, 10, Qt::Horizontal);
    bar->setRange(0, 255);
    place<QLineEdit>(group, 128, row - 2, 25, 19, QStringLiteral("255"));
  }
  place<QToolButton>(group, 129, 9, 25, 9);
  if (onOff) {
    place<QRadioButton>(group, 40, 10, 40, 9, QStringLiteral("ON"))->setChecked(true);
    place<QRadioButton>(group, 80, 10, 40, 9, QStringLiteral("OFF"));
  }
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Tintwell startup floor"));
  window.setFixedSize(606, 302);

  auto *tagGroup = place<QGroupBox>(&window, 8, 0, 593, 45, QStringLiteral("Body Tag"));
  place<QPushButton>(tagGroup, 539, 20, 50, 19, QStringLiteral("Send"));
  place<QLineEdit>(tagGroup, 8, 20, 529, 19, QStringLiteral("<Body>"))->setReadOnly(true);
  place<QRadioButton>(tagGroup, 416, 9, 49, 9, QStringLiteral("HTML"))->setChecked(true);
  place<QRadioButton>(tagGroup, 472, 9, 49, 9, QStringLiteral("Style"));

  auto *panel = place<QFrame>(&window, 8, 54, 250, 240);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  place<QLabel>(panel, 50, 26, 150, 150); // the picture
  place<QLabel>(panel, 63, 184, 35, 16, QStringLiteral("Text"));
  place<QLabel>(panel, 63, 208, 32, 16, QStringLiteral("Link"));
  place<QLabel>(panel, 143, 184, 43, 16, QStringLiteral("VLink"));
  place<QLabel>(panel, 143, 208, 43, 16, QStringLiteral("ALink"));

  buildColourGroup(&window, "Back", 272, 48, false);
  buildColourGroup(&window, "Text", 272, 131, true);
  buildColourGroup(&window, "Link", 272, 214, true);
  buildColourGroup(&window, "VLink", 440, 49, true);
  buildColourGroup(&window, "ALink", 440, 131, true);

  place<QPushButton>(&window, 440, 220, 75, 25, QStringLiteral("Load Picture"));
  place<QPushButton>(&window, 440, 246, 75, 25, QStringLiteral("Text OFF"));
  place<QPushButton>(&window, 440, 272, 75, 25, QStringLiteral("Version"));
  place<QPushButton>(&window, 520, 220, 80, 77, QStringLiteral("Exit"));

  if (qEnvironmentVariableIntValue("TINTWELL_EXIT_WHEN_SHOWN") == 1)
    window.installEventFilter(new QuitAfterFirstPaint(&window));

  window.show();
  return app.exec();
}
