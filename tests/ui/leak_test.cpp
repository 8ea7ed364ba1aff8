// Using the window for a long time costs no memory: hundreds of rounds of opening and closing
// the version box, the colour chooser and the picture chooser, loading pictures (good and bad)
// and sending leave the window with the same objects and the process with the same memory.
// The sanitizer build adds LeakSanitizer's check at exit.
#include "Fixtures.h"
#include "Widgets.h"
#include "WindowFixture.h"

#include <QBuffer>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TINTWELL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TINTWELL_UNDER_ASAN 1
#endif
#endif

namespace {

// The real dialogs, shown modally and closed again at once; what the "user" chose comes from
// the script.
class ClosingDesktop : public tintwell::Desktop {
public:
  QColor colour;
  std::optional<QString> picture;
  int messages = 0;

  void showError(QWidget *, const QString &, const QString &) override { ++messages; }

  bool runColourDialog(QColorDialog &dialog) override {
    QTimer::singleShot(0, &dialog, [&dialog, c = colour] {
      dialog.setCurrentColor(c);
      dialog.accept();
    });
    return Desktop::runColourDialog(dialog);
  }

  std::optional<QString> runPictureDialog(QFileDialog &dialog) override {
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
    Desktop::runPictureDialog(dialog);
    return picture;
  }
};

// Resident memory of this process in kB.
long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

} // namespace

class LeakTest : public QObject {
  Q_OBJECT
private slots:
  void longUseKeepsMemoryFlat();
};

void LeakTest::longUseKeepsMemoryFlat() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QStringList pictures;
  const auto save = [&](const char *name, const QByteArray &bytes) {
    QFile f(dir.filePath(QLatin1String(name)));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    pictures << f.fileName();
  };
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::darkMagenta);
  save("photo.jpg", fixtures::encoded(image, "JPG"));
  save("drawing.png", fixtures::encoded(image, "PNG"));
  save("bitmap.bmp", fixtures::encoded(image.scaled(90, 60), "BMP"));
  save("broken.jpg", fixtures::encoded(image, "JPG").left(300));

  auto desktop = std::make_unique<ClosingDesktop>();
  ClosingDesktop *d = desktop.get();
  TMainForm form(std::move(desktop));
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));

  int round = 0;
  const auto rounds = [&](int n) {
    for (int end = round + n; round < end; ++round) {
      QTimer::singleShot(0, &form, [] {
        if (QWidget *box = QApplication::activeModalWidget()) box->close();
      });
      form.ButtonVerClick(form.ButtonVer);
      d->colour = QColor::fromRgb(QRgb(0x010203u * unsigned(round)));
      form.ColorPicButtonClick(form.pickButtons[std::size_t(round % 5)]);
      d->picture =
          round % 7 == 6 ? std::nullopt : std::optional<QString>(pictures[round % pictures.size()]);
      QSignalSpy loaded(&form, &TMainForm::pictureLoadFinished);
      form.ButtonIMGClick(form.ButtonIMG);
      if (form.isLoadingPicture()) QVERIFY(loaded.wait(60000));
      form.RadioButton2->setChecked(round % 2 == 1);
      form.Button2Click(form.Button2);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  };
  const auto objects = [&form] { return form.findChildren<QObject *>().size(); };

  rounds(100);
  const long rssAt100 = residentKb();
  const qsizetype objectsAt100 = objects();
  rounds(400);
  const long rssAt500 = residentKb();
  qInfo("resident memory after 100 rounds %ld kB, after 500 rounds %ld kB; %lld objects", rssAt100,
        rssAt500, static_cast<long long>(objects()));

  // Nothing piles up in the window: no boxes, dialogs or pictures left behind.
  QCOMPARE(objects(), objectsAt100);
  QCOMPARE(form.Form1, nullptr);
#ifdef TINTWELL_UNDER_ASAN
  // AddressSanitizer holds freed memory back in quarantine, so resident memory grows anyway;
  // LeakSanitizer checks at exit instead.
  Q_UNUSED(rssAt100);
  Q_UNUSED(rssAt500);
#else
  // 400 more rounds: a version box (its logo alone is 500 kB decoded) or a picture kept per
  // round would add well over 100 MB. Allocator noise stays far below the margin.
  QVERIFY2(rssAt100 > 0, "cannot read /proc/self/status");
  QVERIFY2(rssAt500 - rssAt100 < 24 * 1024,
           qPrintable(QStringLiteral("grew by %1 kB").arg(rssAt500 - rssAt100)));
#endif
}

QTEST_MAIN(LeakTest)
#include "leak_test.moc"
