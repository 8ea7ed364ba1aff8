// The preview panel: colour picking from all ten places, the sample words'
// ON/OFF buttons and Text ON/OFF, and pictures loaded, fitted and shown.
#include "Fixtures.h"
#include "Output.h"
#include "PageFace.h"
#include "Picture.h"
#include "PictureDialog.h"
#include "Protocol.h"
#include "Widgets.h"
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace tintwell;

namespace {

QString slotValues(Window &w, int slot) {
  QStringList v;
  for (int c = 0; c < 3; ++c)
    v << QString::number(w.form->sliders[slot * 3 + c]->value());
  return v.join(' ');
}

void doubleClick(QWidget *w, QPoint at) {
  QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}

// A picture file of the given size: a white field whose bottom-left pixel
// and a square near the centre are red.
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size,
                     const char *format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixel(0, size.height() - 1, qRgb(255, 0, 0));
  const QRect centre(size.width() / 2 - 4, size.height() / 2 - 4, 8, 8);
  for (int y = centre.top(); y <= centre.bottom(); ++y)
    for (int x = centre.left(); x <= centre.right(); ++x)
      if (image.rect().contains(x, y)) image.setPixel(x, y, qRgb(255, 0, 0));
  const QString path = dir.filePath(name);
  if (!image.save(path, format)) qWarning("could not write %s", qPrintable(path));
  return path;
}

// Sends a drop of one file onto the preview, as a file manager would.
void dropFile(Window &w, const QString &path) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w.form->Panel, &enter);
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w.form->Panel, &drop);
}

// A metafile whose render waits for the test. The metafile helper is replaced by a script
// that writes its process id to `started`, waits until `go` exists, then answers with a
// 120 by 60 picture.
class GatedMetafile {
public:
  GatedMetafile() {
    const auto write = [](const QString &path, const QByteArray &bytes) {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("could not write %s", qPrintable(path));
    };
    // A blue 120 by 60 picture, as a helper replies (Protocol.h).
    pictures::protocol::ReplyHeader h{};
    std::memcpy(h.magic, pictures::protocol::kMagic, sizeof h.magic);
    h.version = pictures::protocol::kVersion;
    h.status = std::uint32_t(pictures::protocol::Status::Picture);
    h.kind = std::uint32_t(pictures::protocol::Kind::Metafile);
    h.naturalWidth = h.rasterWidth = 120;
    h.naturalHeight = h.rasterHeight = 60;
    QByteArray reply(reinterpret_cast<const char *>(&h), sizeof h);
    for (int i = 0; i < 120 * 60; ++i) {
      const QRgb blue = qRgb(0, 0, 255);
      reply.append(reinterpret_cast<const char *>(&blue), sizeof blue);
    }
    write(dir_.filePath("reply"), reply);
    const QString script = dir_.filePath(QLatin1String(pictures::kMetafileHelper));
    write(script, QStringLiteral("#!/bin/sh\n"
                                 "cd '%1'\n"
                                 "echo $$ >started.new && mv started.new started\n"
                                 "while [ ! -e go ]; do sleep 0.01; done\n"
                                 "exec cat reply\n")
                      .arg(dir_.path())
                      .toLocal8Bit());
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Other pictures go to the real picture helper.
    QFile::link(QDir(QStringLiteral(TINTWELL_HELPER_DIR)).filePath(pictures::kPictureHelper),
                dir_.filePath(QLatin1String(pictures::kPictureHelper)));
    pictures::setHelperFolder(dir_.path());
    // A placeable metafile's header, its frame 120 by 60 pixels; the helper stand-in never reads
    // the rest.
    write(path,
          QByteArray("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x78\0\x3C\0\x60\0", 16) + QByteArray(28, '\0'));
  }
  ~GatedMetafile() { pictures::setHelperFolder(QStringLiteral(TINTWELL_HELPER_DIR)); }

  bool rendering() const { return QFile::exists(dir_.filePath("started")); }
  void release() { QFile(dir_.filePath("go")).open(QIODevice::WriteOnly); }
  pid_t helper() const {
    QFile f(dir_.filePath("started"));
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
  }
  // Gone for good: killed and reaped, not even a zombie left.
  bool helperGone() const { return ::kill(helper(), 0) == -1 && errno == ESRCH; }

private:
  QTemporaryDir dir_;

public:
  const QString path = dir_.filePath("slow.wmf");
};

} // namespace

class PreviewTest : public QObject {
  Q_OBJECT
private slots:
  void pickBySender_data();
  void pickBySender();
  void pickLinkGreen();
  void chooserRemembersTheLastColourOnly();
  void cancelChangesNothing();
  void okKeepsCustomColours();
  void doubleClicks();
  void doubleClickInAField_data();
  void doubleClickInAField();
  void textOnOff();
  void radioByHandThenTextButton();
  void fitting_data();
  void fitting();
  void transparency_data();
  void transparency();
  void cancelRemovesThePicture();
  void badFileGivesAMessage();
  void dropOnThePreview_data();
  void dropOnThePreview();
  void pictureAppearsOnlyWhenComplete();
  void newestRequestWins_data();
  void newestRequestWins();
  void exitDuringALoad();
  void openPictureAsLoadPictureDoes();
  void dialogPreviewsTheSelectedFile();
  void dialogEnterOpensATypedPath_data();
  void dialogEnterOpensATypedPath();
  void dialogOpensInTheLastPictureFolder();
  void dialogShowsEveryColumnWhole();

private:
  QTemporaryDir dir_;
};

void PreviewTest::pickBySender_data() {
  QTest::addColumn<QString>("sender");
  QTest::addColumn<int>("slot");
  const char *buttons[] = {"ColorPicButtonBack", "ColorPicButtonText", "ColorPicButtonLink",
                           "ColorPicButtonVLink", "ColorPicButtonALink"};
  const char *others[] = {"Panel", "LabelT", "LabelL", "LabelV", "LabelA"};
  for (int slot = 0; slot < 5; ++slot) {
    QTest::newRow(buttons[slot]) << QString::fromLatin1(buttons[slot]) << slot;
    QTest::newRow(others[slot]) << QString::fromLatin1(others[slot]) << slot;
  }
}

void PreviewTest::pickBySender() {
  QFETCH(QString, sender);
  QFETCH(int, slot);
  Window w;
  w.desktop->colourAnswer = QColor(12, 34, 56);
  QWidget *control = w.get(sender.toLatin1());
  if (auto *button = qobject_cast<QAbstractButton *>(control))
    QTest::mouseClick(button, Qt::LeftButton);
  else
    doubleClick(control, QPoint(2, 2));

  QCOMPARE(w.desktop->colourDialogRuns, 1);
  const QString initial[] = {"255 255 255", "0 0 0", "255 0 0", "0 255 0", "0 0 255"};
  for (int s = 0; s < 5; ++s)
    QCOMPARE(slotValues(w, s), s == slot ? QStringLiteral("12 34 56") : initial[s]);
  QVERIFY(w.form->EditHTML->text().contains("\"#0C2238\""));
}

void PreviewTest::pickLinkGreen() {
  Window w;
  w.desktop->colourAnswer = QColor(0, 255, 0);
  // The pick button takes no focus: the field keeps it and is not committed.
  QTest::keyClicks(w.field("BEdR"), "7");
  QTest::mouseClick(w.get<QAbstractButton>("ColorPicButtonLink"), Qt::LeftButton);
  QCOMPARE(w.focusName(), QStringLiteral("BEdR"));
  QCOMPARE(w.field("BEdR")->text(), QStringLiteral("255"));
  QCOMPARE(slotValues(w, 2), QStringLiteral("0 255 0"));
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  QVERIFY(w.form->EditHTML->text().contains("Link=\"#00FF00\""));

  // Picking the colour the slot already has changes nothing visible.
  const QString tag = w.form->EditHTML->text();
  int recalculations = 0;
  QObject::connect(&w.form->face(), &PageFace::changed, [&] { ++recalculations; });
  QTest::mouseClick(w.get<QAbstractButton>("ColorPicButtonLink"), Qt::LeftButton);
  QCOMPARE(recalculations, 0);
  QCOMPARE(w.form->EditHTML->text(), tag);
}

void PreviewTest::chooserRemembersTheLastColourOnly() {
  Window w;
  w.desktop->colourAnswer = QColor(0, 255, 0);
  QTest::mouseClick(w.get<QAbstractButton>("ColorPicButtonText"), Qt::LeftButton);
  QCOMPARE(w.desktop->colourDialogOpenedWith, QColor(Qt::black));
  w.desktop->colourAnswer = QColor(1, 2, 3);
  QTest::mouseClick(w.get<QAbstractButton>("ColorPicButtonALink"), Qt::LeftButton);
  // Opened on the last colour chosen anywhere, not on ALink's blue.
  QCOMPARE(w.desktop->colourDialogOpenedWith, QColor(0, 255, 0));
  QCOMPARE(slotValues(w, 4), QStringLiteral("1 2 3"));
}

void PreviewTest::cancelChangesNothing() {
  Window w;
  const QColor custom0 = QColorDialog::customColor(0);
  w.desktop->colourAnswer.reset();
  w.desktop->whileOpen = [](QColorDialog &d) {
    d.setCurrentColor(QColor(9, 9, 9));
    QColorDialog::setCustomColor(0, QColor(200, 100, 50));
  };
  QTest::mouseClick(w.get<QAbstractButton>("ColorPicButtonBack"), Qt::LeftButton);
  QCOMPARE(QColorDialog::customColor(0), custom0);
  QCOMPARE(w.form->ColorDialog1().currentColor(), QColor(Qt::black));
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
  QCOMPARE(w.form->EditHTML->text().left(22), QStringLiteral("<Body BgColor=\"#C0D4C0"));
}

void PreviewTest::okKeepsCustomColours() {
  Window w;
  w.desktop->colourAnswer = QColor(4, 5, 6);
  w.desktop->whileOpen = [](QColorDialog &) {
    QColorDialog::setCustomColor(1, QColor(10, 20, 30));
  };
  QTest::mouseClick(w.get<QAbstractButton>("ColorPicButtonBack"), Qt::LeftButton);
  QCOMPARE(QColorDialog::customColor(1), QColor(10, 20, 30));
  QCOMPARE(slotValues(w, 0), QStringLiteral("4 5 6"));
}

void PreviewTest::doubleClicks() {
  Window w;
  w.desktop->colourAnswer = QColor(0, 0, 0);
  // A double-click on the preview background picks Back; black on black
  // hides the Text word.
  doubleClick(w.form->Panel, QPoint(20, 20));
  QCOMPARE(slotValues(w, 0), QStringLiteral("0 0 0"));
  QCOMPARE(w.form->Panel->palette().color(QPalette::Window), QColor(Qt::black));

  // A shown picture swallows double-clicks.
  QVERIFY(w.loadPicture(writePicture(dir_, "dbl.png", {100, 60}, "PNG")));
  QVERIFY(w.form->Image->hasPicture());
  const int runs = w.desktop->colourDialogRuns;
  doubleClick(w.form->Image, QPoint(10, 10));
  QCOMPARE(w.desktop->colourDialogRuns, runs);

  // Where a hidden word was, the background is hit: Back, not Link.
  w.get<QRadioButton>("LOff")->setChecked(true);
  w.desktop->colourAnswer = QColor(1, 1, 1);
  const QPoint wordPlace = w.form->LabelL->geometry().center();
  doubleClick(w.form->Panel, wordPlace);
  QCOMPARE(slotValues(w, 0), QStringLiteral("1 1 1"));
  QCOMPARE(slotValues(w, 2), QStringLiteral("255 0 0"));

  // Two quick clicks on a button are two clicks, never the chooser.
  for (const char *button : {"Button2", "ButtonTXT"}) {
    const int before = w.desktop->colourDialogRuns;
    doubleClick(w.get(button), QPoint(5, 5));
    QCOMPARE(w.desktop->colourDialogRuns, before);
  }
  QCOMPARE(w.form->ButtonTXT->text(), QStringLiteral("Text OFF")); // hidden, then shown again
}

void PreviewTest::doubleClickInAField_data() {
  QTest::addColumn<QString>("field");
  for (const char *name : {"BEdR", "TEdG", "LEdB", "VEdR", "AEdB"})
    QTest::newRow(name) << name;
}

void PreviewTest::doubleClickInAField() {
  QFETCH(QString, field);
  Window w;
  w.desktop->colourAnswer = QColor(1, 2, 3);
  QLineEdit *f = w.field(field.toLatin1());
  const QString before = w.sliderValues();
  doubleClick(f, QPoint(f->width() / 2, f->height() / 2));
  // The field selects its number, as any line edit does; no chooser.
  QCOMPARE(w.desktop->colourDialogRuns, 0);
  QCOMPARE(f->selectedText(), f->text());
  QCOMPARE(w.focusName(), field);
  QCOMPARE(w.sliderValues(), before);
}

void PreviewTest::textOnOff() {
  Window w;
  const QList<QLabel *> words{w.form->LabelT, w.form->LabelL, w.form->LabelV, w.form->LabelA};
  QTest::mouseClick(w.form->ButtonTXT, Qt::LeftButton);
  for (QLabel *l : words)
    QVERIFY(!l->isVisible());
  for (QRadioButton *b : w.form->offButtons)
    QVERIFY(b->isChecked());
  QCOMPARE(w.form->ButtonTXT->text(), QStringLiteral("Text ON"));
  QTest::mouseClick(w.form->ButtonTXT, Qt::LeftButton);
  for (QLabel *l : words)
    QVERIFY(l->isVisible());
  for (QRadioButton *b : w.form->onButtons)
    QVERIFY(b->isChecked());
  QCOMPARE(w.form->ButtonTXT->text(), QStringLiteral("Text OFF"));
}

void PreviewTest::radioByHandThenTextButton() {
  Window w;
  QTest::mouseClick(w.get<QRadioButton>("TOff"), Qt::LeftButton);
  QVERIFY(!w.form->LabelT->isVisible());
  QVERIFY(w.form->LabelL->isVisible() && w.form->LabelV->isVisible() &&
          w.form->LabelA->isVisible());
  // TOn is not checked, so the button shows all four and keeps its caption.
  QTest::mouseClick(w.form->ButtonTXT, Qt::LeftButton);
  for (QLabel *l : {w.form->LabelT, w.form->LabelL, w.form->LabelV, w.form->LabelA})
    QVERIFY(l->isVisible());
  QCOMPARE(w.form->ButtonTXT->text(), QStringLiteral("Text OFF"));
  // Clicking an already checked button runs nothing.
  QTest::mouseClick(w.get<QRadioButton>("VOn"), Qt::LeftButton);
  QVERIFY(w.form->LabelV->isVisible());
}

void PreviewTest::fitting_data() {
  QTest::addColumn<QSize>("natural");
  QTest::addColumn<QSize>("shown");
  QTest::newRow("wide") << QSize(300, 200) << QSize(150, 100);
  QTest::newRow("tall") << QSize(200, 400) << QSize(75, 150);
  QTest::newRow("square just over") << QSize(151, 151) << QSize(150, 150);
  QTest::newRow("small stays") << QSize(100, 60) << QSize(100, 60);
  QTest::newRow("thin vanishes") << QSize(1000, 3) << QSize(150, 0);
  QTest::newRow("84x200") << QSize(84, 200) << QSize(62, 150);
  QTest::newRow("66x180") << QSize(66, 180) << QSize(55, 150);
}

void PreviewTest::fitting() {
  QFETCH(QSize, natural);
  QFETCH(QSize, shown);
  Window w;
  QVERIFY(w.loadPicture(
      writePicture(dir_, QStringLiteral("fit%1x%2.png").arg(natural.width()).arg(natural.height()),
                   natural, "PNG")));
  QVERIFY(w.desktop->messages.isEmpty());
  QCOMPARE(w.form->Image->geometry(), QRect(QPoint(50, 26), shown));
  QCOMPARE(w.form->OpenPictureDialog().windowTitle(), QStringLiteral("Image File"));
}

void PreviewTest::transparency_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<bool>("keyed");
  QTest::newRow("bitmap: bottom-left colour is transparent") << "BMP" << true;
  QTest::newRow("jpeg: opaque") << "JPG" << false;
}

void PreviewTest::transparency() {
  QFETCH(QString, format);
  QFETCH(bool, keyed);
  Window w;
  w.slider("BScB")->setValue(0); // Back yellow
  QVERIFY(
      w.loadPicture(writePicture(dir_, "keyed." + format.toLower(), {100, 60}, format.toLatin1())));
  QVERIFY(w.form->Image->hasPicture());
  const QImage shot = w.form->Panel->grab().toImage();
  const QColor centre = shot.pixelColor(50 + 50, 26 + 30);
  const QColor field = shot.pixelColor(50 + 10, 26 + 10);
  QCOMPARE(field, QColor(Qt::white));
  if (keyed) {
    QCOMPARE(centre, QColor(255, 255, 0));
  } else {
    QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60,
             qPrintable(centre.name()));
  }
}

void PreviewTest::cancelRemovesThePicture() {
  Window w;
  QVERIFY(w.loadPicture(writePicture(dir_, "gone.png", {100, 60}, "PNG")));
  QVERIFY(w.form->Image->hasPicture());
  QVERIFY(w.loadPicture(std::nullopt));
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(w.form->Image->size(), QSize(0, 0));
  QCOMPARE(w.desktop->pictureDialogRuns, 2);
}

void PreviewTest::badFileGivesAMessage() {
  Window w;
  QVERIFY(w.loadPicture(writePicture(dir_, "before.png", {100, 60}, "PNG")));
  const QString bad = dir_.filePath("broken.jpg");
  QFile f(bad);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("\xFF\xD8\xFF\xE0 not really a picture");
  f.close();
  QVERIFY(w.loadPicture(bad));
  QCOMPARE(w.desktop->messages.size(), 1);
  QCOMPARE(w.desktop->messages[0].caption, QStringLiteral("Load Picture"));
  QVERIFY(w.desktop->messages[0].text.contains("broken.jpg"));
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(w.form->Image->size(), QSize(0, 0));
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
}

void PreviewTest::dropOnThePreview_data() {
  QTest::addColumn<QStringList>("urls"); // file names in the test folder, or addresses
  QTest::addColumn<Qt::DropAction>("proposed");
  QTest::addColumn<bool>("taken");      // the drag is taken, and the drop, where it loads
  QTest::addColumn<QSize>("shown");     // the picture shown after the drop
  QTest::addColumn<QString>("message"); // part of the "Load Picture" message, or empty
  const QSize dropped(150, 100), before(30, 20);
  QTest::newRow("one picture") << QStringList{"dropped.png"} << Qt::CopyAction << true << dropped
                               << "";
  // A move taken as such would have the file manager delete the file.
  QTest::newRow("one picture, moved")
      << QStringList{"dropped.png"} << Qt::MoveAction << true << dropped << "";
  QTest::newRow("two pictures") << QStringList{"dropped.png", "other.png"} << Qt::CopyAction << true
                                << before << "one picture at a time, and 2 files were dropped";
  QTest::newRow("a web address") << QStringList{"https://example.org/a.png"} << Qt::CopyAction
                                 << false << before << "";
  QTest::newRow("a picture and a web address")
      << QStringList{"dropped.png", "https://example.org/a.png"} << Qt::CopyAction << false
      << before << "";
  QTest::newRow("text") << QStringList{} << Qt::CopyAction << false << before << "";
}

void PreviewTest::dropOnThePreview() {
  QFETCH(QStringList, urls);
  QFETCH(Qt::DropAction, proposed);
  QFETCH(bool, taken);
  QFETCH(QSize, shown);
  QFETCH(QString, message);
  Window w;
  QVERIFY(w.loadPicture(writePicture(dir_, "before.png", {30, 20}, "PNG")));
  writePicture(dir_, "dropped.png", {300, 200}, "PNG");
  writePicture(dir_, "other.png", {200, 300}, "PNG");

  QMimeData mime;
  QList<QUrl> addresses;
  for (const QString &u : urls)
    addresses << (u.contains(':') ? QUrl(u) : QUrl::fromLocalFile(dir_.filePath(u)));
  if (urls.isEmpty())
    mime.setText("hello");
  else
    mime.setUrls(addresses);
  const QPoint at(20, 20);
  const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(at, possible, &mime, Qt::LeftButton, {});
  enter.setDropAction(proposed);
  QApplication::sendEvent(w.form->Panel, &enter);
  QCOMPARE(enter.isAccepted(), taken);
  if (taken) QCOMPARE(enter.dropAction(), Qt::CopyAction);

  QDropEvent drop(at, possible, &mime, Qt::LeftButton, {});
  drop.setDropAction(proposed);
  QSignalSpy finished(w.form.get(), &TMainForm::pictureLoadFinished);
  QApplication::sendEvent(w.form->Panel, &drop);
  if (shown != QSize(30, 20)) {
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(finished.wait());
  } else {
    QVERIFY(!drop.isAccepted());
    QTest::qWait(50); // a message comes once the drop has been answered
  }
  QCOMPARE(w.form->Image->geometry(), QRect(QPoint(50, 26), shown));
  if (message.isEmpty()) {
    QVERIFY(w.desktop->messages.isEmpty());
  } else {
    QCOMPARE(w.desktop->messages.size(), 1);
    QCOMPARE(w.desktop->messages[0].caption, QStringLiteral("Load Picture"));
    QVERIFY2(w.desktop->messages[0].text.contains(message),
             qPrintable(w.desktop->messages[0].text));
  }
}

void PreviewTest::pictureAppearsOnlyWhenComplete() {
  Window w;
  GatedMetafile metafile;
  QSignalSpy finished(w.form.get(), &TMainForm::pictureLoadFinished);
  w.desktop->pictureAnswer = metafile.path;
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  QTRY_VERIFY(metafile.rendering());

  // While it renders: no picture, a busy cursor, and the window answers.
  QVERIFY(w.form->isLoadingPicture());
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(w.form->Image->size(), QSize(0, 0));
  QCOMPARE(w.form->cursor().shape(), Qt::BusyCursor);
  w.slider("BScB")->setValue(0);
  QVERIFY(w.form->EditHTML->text().contains("BgColor=\"#FFFF00\""));
  QVERIFY(finished.isEmpty());

  metafile.release();
  QVERIFY(finished.wait());
  QCOMPARE(finished.size(), 1);
  QCOMPARE(finished[0][0].toString(), metafile.path);
  QCOMPARE(finished[0][1].toBool(), true);
  QCOMPARE(w.form->Image->geometry(), QRect(50, 26, 120, 60));
  QVERIFY(!w.form->isLoadingPicture());
  QCOMPARE(w.form->cursor().shape(), Qt::ArrowCursor);
  QVERIFY(w.desktop->messages.isEmpty());
}

void PreviewTest::newestRequestWins_data() {
  QTest::addColumn<QString>("then");
  QTest::addColumn<QSize>("shown"); // empty: no picture at all
  QTest::newRow("a drop") << "drop" << QSize(150, 100);
  QTest::newRow("Load Picture") << "open" << QSize(150, 100);
  QTest::newRow("Load Picture cancelled") << "cancel" << QSize();
}

void PreviewTest::newestRequestWins() {
  QFETCH(QString, then);
  QFETCH(QSize, shown);
  Window w;
  GatedMetafile metafile;
  const QString newer = writePicture(dir_, "newer.png", {300, 200}, "PNG");
  QSignalSpy finished(w.form.get(), &TMainForm::pictureLoadFinished);
  w.desktop->pictureAnswer = metafile.path;
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  QTRY_VERIFY(metafile.rendering());

  if (then == "drop") {
    dropFile(w, newer);
  } else {
    w.desktop->pictureAnswer = then == "open" ? std::optional(newer) : std::nullopt;
    QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  }
  if (shown.isValid()) {
    QVERIFY(finished.wait());
    QCOMPARE(w.form->Image->geometry(), QRect(QPoint(50, 26), shown));
    // The superseded metafile's helper was killed before the newer picture was loaded.
    QVERIFY(metafile.helperGone());
  } else {
    QVERIFY(!w.form->isLoadingPicture());
    QCOMPARE(w.form->cursor().shape(), Qt::ArrowCursor);
    QTRY_VERIFY(metafile.helperGone());
    QCoreApplication::processEvents();
    QVERIFY(!w.form->Image->hasPicture());
  }
  // The metafile never reports: neither its picture nor an error.
  QCOMPARE(finished.size(), shown.isValid() ? 1 : 0);
  if (shown.isValid()) QCOMPARE(finished[0][0].toString(), newer);
  QVERIFY(w.desktop->messages.isEmpty());
}

void PreviewTest::exitDuringALoad() {
  auto w = std::make_unique<Window>();
  {
    GatedMetafile metafile;
    dropFile(*w, metafile.path);
    QTRY_VERIFY(metafile.rendering());
    // Exit gives the load up at once (the helper is killed) although the metafile never
    // finishes; the event loop it ends is not running here.
    QTest::mouseClick(w->form->BitBtnEXT, Qt::LeftButton);
    QVERIFY(!w->form->isLoadingPicture());
    QTRY_VERIFY(metafile.helperGone());
  }
  // The window destroyed while a load runs (as the program does once its loop has ended):
  // the helper is killed and reaped before the window is gone.
  GatedMetafile metafile;
  dropFile(*w, metafile.path);
  QTRY_VERIFY(metafile.rendering());
  w.reset();
  QVERIFY(metafile.helperGone());
}

// The entry the command line uses: a picture replaces the shown one; a file
// that cannot be shown gets Load Picture's own message and leaves no picture.
void PreviewTest::openPictureAsLoadPictureDoes() {
  Window w;
  w.form->openPicture(writePicture(dir_, "opened.png", {300, 200}, "PNG"));
  QTRY_COMPARE(w.form->Image->geometry(), QRect(50, 26, 150, 100));
  QVERIFY(w.desktop->messages.isEmpty());

  const QString missing = dir_.filePath("missing.emf");
  w.form->openPicture(missing);
  QTRY_COMPARE(w.desktop->messages.size(), 1);
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(w.form->Image->size(), QSize(0, 0));

  w.desktop->pictureAnswer = missing;
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  QTRY_COMPARE(w.desktop->messages.size(), 2);
  QCOMPARE(w.desktop->messages[0].caption, w.desktop->messages[1].caption);
  QCOMPARE(w.desktop->messages[0].text, w.desktop->messages[1].text);
  QVERIFY(w.desktop->messages[0].text.contains("missing.emf"));
}

void PreviewTest::dialogPreviewsTheSelectedFile() {
  Window w;
  auto *dialog = qobject_cast<PictureDialog *>(&w.form->OpenPictureDialog());
  QVERIFY(dialog);
  QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
  QVERIFY(dialog->nameFilters().first().contains("*.emf"));
  QVERIFY(dialog->nameFilters().join(' ').contains("JPEG イメージファイル (*.jpg *.jpeg)"));
  const QString path = writePicture(dir_, "preview.png", {300, 200}, "PNG");
  dialog->setDirectory(dir_.path());
  QSignalSpy shown(dialog, &PictureDialog::previewShown);
  emit dialog->currentChanged(path);
  QVERIFY(shown.wait());
  QCOMPARE(dialog->previewPane()->pixmap().size(), QSize(150, 100));
  emit dialog->currentChanged(dir_.path());
  QVERIFY(dialog->previewPane()->pixmap().isNull());
}

void PreviewTest::dialogEnterOpensATypedPath_data() {
  QTest::addColumn<bool>("completerShowing");
  QTest::newRow("completer showing") << true;
  QTest::newRow("completer hidden") << false;
}

void PreviewTest::dialogEnterOpensATypedPath() {
  QFETCH(bool, completerShowing);
  Window w;
  // A full path to a file in another folder, where a folder and another file also match.
  QTemporaryDir other;
  QVERIFY(other.isValid());
  QVERIFY(QDir(other.path()).mkdir("shot1.png folder"));
  const QString path = writePicture(other, "shot1.png", {30, 20}, "PNG");
  writePicture(other, "shot10.png", {30, 20}, "PNG");
  auto &dialog = static_cast<PictureDialog &>(w.form->OpenPictureDialog());
  dialog.setDirectory(dir_.path());
  QString atEnter;
  QTimer::singleShot(0, &dialog, [&] {
    // Whatever Enter does, the dialog does not outlive the test.
    const auto closeAfterwards = qScopeGuard([&dialog] {
      QTimer::singleShot(0, &dialog, [&dialog] {
        if (dialog.isVisible()) dialog.reject();
      });
    });
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit && edit->completer());
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    // The activation reaches the widgets through the event loop.
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(path);
    QWidget *target = edit;
    if (completerShowing) {
      QCompleter *completer = edit->completer();
      completer->setCompletionPrefix(path);
      completer->complete();
      QTRY_VERIFY(completer->popup()->isVisible() && completer->completionCount() == 2);
      // The pointer resting on the list marks a row: the folder's, listed after the file.
      completer->popup()->setCurrentIndex(completer->completionModel()->index(1, 0));
      // Marked by the pointer, not chosen with the keys: the field keeps what was typed.
      edit->setText(path);
      target = completer->popup();
    }
    atEnter = edit->text();
    QTest::keyClick(target, Qt::Key_Return);
  });
  const int result = dialog.exec();
  QCOMPARE(atEnter, path);
  QCOMPARE(result, int(QDialog::Accepted));
  QCOMPARE(dialog.selectedFiles(), QStringList{path});
}

void PreviewTest::dialogOpensInTheLastPictureFolder() {
  Window w;
  // The first time in the working folder.
  QVERIFY(w.loadPicture(std::nullopt));
  QCOMPARE(w.desktop->pictureDialogFolder, QDir::currentPath());

  QTemporaryDir opened, dropped;
  QVERIFY(w.loadPicture(writePicture(opened, "opened.png", {30, 20}, "PNG")));
  QVERIFY(w.loadPicture(std::nullopt));
  QCOMPARE(w.desktop->pictureDialogFolder, QDir(opened.path()).absolutePath());
  // Cancelling changes nothing.
  QVERIFY(w.loadPicture(std::nullopt));
  QCOMPARE(w.desktop->pictureDialogFolder, QDir(opened.path()).absolutePath());

  // A dropped picture counts too.
  QSignalSpy finished(w.form.get(), &TMainForm::pictureLoadFinished);
  dropFile(w, writePicture(dropped, "dropped.png", {30, 20}, "PNG"));
  QVERIFY(finished.wait());
  QVERIFY(w.loadPicture(std::nullopt));
  QCOMPARE(w.desktop->pictureDialogFolder, QDir(dropped.path()).absolutePath());

  // A folder that has gone away: the working folder again.
  QVERIFY(dropped.remove());
  QVERIFY(w.loadPicture(std::nullopt));
  QCOMPARE(w.desktop->pictureDialogFolder, QDir::currentPath());
}

QTEST_MAIN(PreviewTest)
// The picture chooser opens wide enough for the name, size, type and date of
// each picture side by side, none of them cut short, and never wider than the
// screen. The whole of it needs a 1280-pixel screen (the test runs a second
// time on one); on a smaller one the dialog still fits the screen.
void PreviewTest::dialogShowsEveryColumnWhole() {
  QTemporaryDir folder;
  QVERIFY(QDir(folder.path()).mkdir("holiday"));
  const QString photo = writePicture(folder, "beach at dusk.png", {64, 48}, "PNG");
  QVERIFY(QFile::resize(photo, 62'300'000)); // 59.4 MiB, sparse
  writePicture(folder, "scan.tiff", {30, 20}, "TIFF");
  writePicture(folder, "logo.bmp", {30, 20}, "BMP");
  writePicture(folder, "favicon.ico", {16, 16}, "ICO");
  {
    QFile drawing(folder.filePath("drawing.svgz"));
    QVERIFY(drawing.open(QIODevice::WriteOnly));
    // "<svg/>" and a line feed, as gzip packs it.
    drawing.write(QByteArray::fromHex("1f8b0800000000000003b3292e4bd7b7e302005c467b3d07000000"));
  }

  PictureDialog dialog;
  dialog.setDirectory(folder.path());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
  QVERIFY(list && list->isVisible());
  const QAbstractItemModel *model = list->model();
  // The list fills in from a thread of its own: names first, then the rest.
  const auto filled = [&] {
    const QModelIndex root = list->rootIndex();
    if (model->rowCount(root) != 6) return false;
    for (int row = 0; row < 6; ++row)
      if (model->index(row, 2, root).data().toString().isEmpty()) return false;
    return true;
  };
  QTRY_VERIFY_WITH_TIMEOUT(filled(), 10000);

  const QRect screen = dialog.screen()->availableGeometry();
  QVERIFY2(screen.contains(dialog.frameGeometry()),
           qPrintable(QStringLiteral("dialog %1x%2 on a %3x%4 screen")
                          .arg(dialog.frameGeometry().width())
                          .arg(dialog.frameGeometry().height())
                          .arg(screen.width())
                          .arg(screen.height())));
  if (screen.width() < 1280) return;

  const QHeaderView *header = list->header();
  QStyleOptionViewItem option;
  option.initFrom(list);
  for (int column = 0; column < 4; ++column) {
    const int left = header->sectionViewportPosition(column);
    const int right = left + header->sectionSize(column);
    QVERIFY2(left >= 0 && right <= list->viewport()->width(),
             qPrintable(QStringLiteral("column %1 at %2..%3 of %4")
                            .arg(column)
                            .arg(left)
                            .arg(right)
                            .arg(list->viewport()->width())));
    for (int row = 0; row < 6; ++row) {
      const QModelIndex index = model->index(row, column, list->rootIndex());
      const int needs = list->itemDelegateForIndex(index)->sizeHint(option, index).width();
      QVERIFY2(needs <= header->sectionSize(column),
               qPrintable(QStringLiteral("\"%1\" needs %2 pixels, its column has %3")
                              .arg(index.data().toString())
                              .arg(needs)
                              .arg(header->sectionSize(column))));
    }
  }
}

#include "preview_test.moc"
