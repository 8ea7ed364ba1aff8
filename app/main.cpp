// Start-up: the command line, the application object, its name and
// translations, the main window, and the event loop.
#include "Main.h"
#include "Desktop.h"
#include "Fonts.h"
#include "Unit1.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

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
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return false;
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

} // namespace

int main(int argc, char **argv) {
  QCoreApplication::setApplicationName(QStringLiteral("Tintwell"));
  QCoreApplication::setApplicationVersion(QLatin1String(tintwell::kVersion));

  // --help and --version answer on the terminal before the window system is
  // reached, so they work without a display too.
  CommandLine cli;
  cli.parser.parse(rawArguments(argc, argv));
  if (cli.parser.isSet(cli.version) || cli.parser.isSet(cli.help)) {
    QCoreApplication text(argc, argv);
    if (cli.parser.isSet(cli.version)) cli.parser.showVersion();
    cli.parser.showHelp();
  }

  QApplication app(argc, argv);
  // Qt has taken its own options (-platform, -style, ...) out of the
  // arguments; anything else unknown ends the program with a message.
  cli.parser.process(app);
  const QStringList pictures = cli.parser.positionalArguments();
  if (pictures.size() > 1) {
    std::fprintf(stderr, "Tintwell: one picture at most, not %lld.\n",
                 static_cast<long long>(pictures.size()));
    return EXIT_FAILURE;
  }

  QApplication::setDesktopFileName(QLatin1String(tintwell::kAppId));
  // The window icon from its PNG renderings: loading the SVG plugin at start
  // would cost more than the whole icon is worth. The desktop's icon theme
  // has the scalable one.
  QIcon icon;
  for (int size : {16, 32, 48, 64})
    icon.addFile(QStringLiteral(":/tintwell/icon%1.png").arg(size), QSize(size, size));
  QApplication::setWindowIcon(icon);
  loadQtTranslations(app);
  tintwell::installFontSubstitutions();
  tintwell::installVersionBoxFonts();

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
