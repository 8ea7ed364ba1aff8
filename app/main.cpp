// Start-up: the command line, the application object, its name and
// translations, the main window, and the event loop.
#include "Main.h"
#include "Bundled.h"
#include "Desktop.h"
#include "Fonts.h"
#include "Helper.h"
#include "Unit1.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

// Qt's own texts (dialog buttons, the colour and file choosers) in the
// user's language, where Qt has them.
void loadQtTranslations(QApplication &app) {
  auto *translator = new QTranslator(&app);
  if (translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
}

// For the start-up benchmark: quit as soon as the window has been painted.
class QuitWhenShown : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &quit);
    return false;
  }

private:
  // The start-up benchmark compares the processor time to here with the floor's.
  static void quit() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "first paint after %.2f ms of CPU\n",
                 double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
    QCoreApplication::quit();
  }
};

// Shift+F10 opens the context menu wherever the Menu key does, as on every
// desktop: it asks the window for a keyboard context menu, which the window
// gives its focused control (or its open menu) just as for the Menu key.
class ShiftF10OpensTheContextMenu : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto *window = qobject_cast<QWindow *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!window || key->key() != Qt::Key_F10 ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
      return false;
    if (!key->isAutoRepeat()) {
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), key->modifiers());
      QCoreApplication::sendEvent(window, &menu);
    }
    return true;
  }
};

// The command line: --help, --version and an optional picture to start with.
struct CommandLine {
  QCommandLineParser parser;
  QCommandLineOption help;
  QCommandLineOption version;

  CommandLine() : help(parser.addHelpOption()), version(parser.addVersionOption()) {
    parser.setApplicationDescription(
        QStringLiteral("Chooses the colours of a web page's BODY element and copies them as an "
                       "HTML tag or a CSS style block."));
    parser.addPositionalArgument(QStringLiteral("picture"),
                                 QStringLiteral("A picture to show in the preview at start."),
                                 QStringLiteral("[picture]"));
  }
};

QStringList rawArguments(int argc, char **argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// Nothing names a display for Qt to start its window system on: no X11 or
// Wayland display in the environment, no platform or display on the command
// line. Qt would end the program with an abort before any option is looked at.
bool noDisplayNamed(const QStringList &arguments) {
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
      !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return false;
  for (const QString &a : arguments)
    for (const char *named : {"-platform", "--platform", "-display", "--display"})
      if (a == QLatin1String(named)) return false;
  return true;
}

// The pictures the command line names: one at most. More end the program with a message.
QStringList picturesOrExit(const QCommandLineParser &parser) {
  const QStringList pictures = parser.positionalArguments();
  if (pictures.size() > 1) {
    std::fprintf(stderr, "Tintwell: one picture at most, not %lld.\n",
                 static_cast<long long>(pictures.size()));
    std::exit(EXIT_FAILURE);
  }
  return pictures;
}

// Judges the command line as the real start does, on Qt's offscreen platform,
// which needs no display: only an application object knows Qt's own options
// (-platform, -style, ...), so --help-all and an unknown option are told
// apart from them here. Ends the program where the command line asks for it
// (--help-all) or is wrong; returns when the window is what it asks for.
void judgeWithoutDisplay(int argc, char **argv, CommandLine &cli) {
  char platformOption[] = "-platform";
  char offscreen[] = "offscreen";
  std::vector<char *> arguments(argv, argv + argc);
  arguments.push_back(platformOption);
  arguments.push_back(offscreen);
  arguments.push_back(nullptr);
  int count = argc + 2;
  QApplication judge(count, arguments.data());
  cli.parser.process(judge);
  picturesOrExit(cli.parser);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication::setApplicationName(QStringLiteral("Tintwell"));
  QCoreApplication::setApplicationVersion(QLatin1String(tintwell::kVersion));

  // --help and --version answer on the terminal before the window system is
  // reached, so they work without a display too.
  CommandLine cli;
  const QStringList raw = rawArguments(argc, argv);
  cli.parser.parse(raw);
  if (cli.parser.isSet(cli.version) || cli.parser.isSet(cli.help)) {
    QCoreApplication text(argc, argv);
    if (cli.parser.isSet(cli.version)) cli.parser.showVersion();
    cli.parser.showHelp();
  }
  // So do --help-all, an unknown option and too many pictures.
  if (noDisplayNamed(raw)) judgeWithoutDisplay(argc, argv, cli);

  QApplication app(argc, argv);
  // Qt has taken its own options (-platform, -style, ...) out of the
  // arguments; anything else unknown ends the program with a message.
  cli.parser.process(app);
  const QStringList pictures = picturesOrExit(cli.parser);

  QApplication::setDesktopFileName(QLatin1String(tintwell::kAppId));
  // The window icon from its PNG renderings: loading the SVG plugin at start
  // would cost more than the whole icon is worth. The desktop's icon theme
  // has the scalable one.
  QIcon icon;
  for (int size : {16, 32, 48, 64})
    icon.addPixmap(QPixmap::fromImage(
        tintwell::pictures::bundledPicture(QStringLiteral(":/tintwell/icon%1.png").arg(size))));
  QApplication::setWindowIcon(icon);
  loadQtTranslations(app);
  app.installEventFilter(new ShiftF10OpensTheContextMenu(&app));
  tintwell::installFontSubstitutions();
  tintwell::installVersionBoxFonts();

  // After each picture a helper starts for the next one and waits for it in its sandbox, so
  // that a picture shows without waiting for a helper's libraries to load.
  tintwell::pictures::setSpareHelpers(true);
  TMainForm MainForm(std::make_unique<tintwell::Desktop>());
  if (qEnvironmentVariableIsSet("TINTWELL_EXIT_WHEN_SHOWN"))
    MainForm.installEventFilter(new QuitWhenShown(&MainForm));
  MainForm.show();
  // The picture loads once the window is up, as if chosen with Load Picture:
  // one that cannot be shown gets the usual message box over the window.
  if (!pictures.isEmpty())
    QTimer::singleShot(0, &MainForm,
                       [&MainForm, path = pictures.first()] { MainForm.openPicture(path); });
  return app.exec();
}
