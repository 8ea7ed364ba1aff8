// Start-up: the application object, its name and translations, the main
// window, and the event loop.
#include "Main.h"
#include "Desktop.h"
#include "Fonts.h"
#include "Unit1.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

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

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tintwell"));
  QApplication::setApplicationVersion(QStringLiteral("1.30"));
  QApplication::setDesktopFileName(QStringLiteral("io.github.tintwell.Tintwell"));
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
  return app.exec();
}
