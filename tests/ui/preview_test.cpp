// The preview panel: colour picking from all ten places, the sample words'
// ON/OFF buttons and Text ON/OFF, and pictures loaded, fitted and shown.
#include "Output.h"
#include "PictureDialog.h"
#include "Widgets.h"
#include "WindowFixture.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>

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
  void dropLoadsAPicture();
  void dialogPreviewsTheSelectedFile();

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
  QObject::connect(w.form.get(), &TMainForm::recalculated, [&] { ++recalculations; });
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
  const QString path = writePicture(dir_, "dbl.png", {100, 60}, "PNG");
  w.desktop->pictureAnswer = path;
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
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
  w.desktop->pictureAnswer =
      writePicture(dir_, QStringLiteral("fit%1x%2.png").arg(natural.width()).arg(natural.height()),
                   natural, "PNG");
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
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
  w.desktop->pictureAnswer =
      writePicture(dir_, "keyed." + format.toLower(), {100, 60}, format.toLatin1());
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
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
  w.desktop->pictureAnswer = writePicture(dir_, "gone.png", {100, 60}, "PNG");
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  QVERIFY(w.form->Image->hasPicture());
  w.desktop->pictureAnswer.reset();
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(w.form->Image->size(), QSize(0, 0));
  QCOMPARE(w.desktop->pictureDialogRuns, 2);
}

void PreviewTest::badFileGivesAMessage() {
  Window w;
  w.desktop->pictureAnswer = writePicture(dir_, "before.png", {100, 60}, "PNG");
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  const QString bad = dir_.filePath("broken.jpg");
  QFile f(bad);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("\xFF\xD8\xFF\xE0 not really a picture");
  f.close();
  w.desktop->pictureAnswer = bad;
  QTest::mouseClick(w.form->ButtonIMG, Qt::LeftButton);
  QCOMPARE(w.desktop->messages.size(), 1);
  QVERIFY(w.desktop->messages[0].text.contains("broken.jpg"));
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(w.form->Image->size(), QSize(0, 0));
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
}

void PreviewTest::dropLoadsAPicture() {
  Window w;
  const QString path = writePicture(dir_, "dropped.png", {300, 200}, "PNG");
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w.form->Panel, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w.form->Panel, &drop);
  QCOMPARE(w.form->Image->geometry(), QRect(50, 26, 150, 100));

  // Text or several files are not taken.
  QMimeData text;
  text.setText("hello");
  QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, {});
  QApplication::sendEvent(w.form->Panel, &refused);
  QVERIFY(!refused.isAccepted());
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
  emit dialog->currentChanged(path);
  QCOMPARE(dialog->previewPane()->pixmap().size(), QSize(150, 100));
  emit dialog->currentChanged(dir_.path());
  QVERIFY(dialog->previewPane()->pixmap().isNull());
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
