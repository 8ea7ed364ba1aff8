// The Contrast window: its figures following the colours and the picture,
// Fix, and, with the main window, opening it (F7, the preview's context menu)
// and the colour-vision preview, which changes what the panel shows and
// nothing else. The window's own figures and fixes are tried on a page with
// no main window at all.
#include "ContrastWindow.h"
#include "Oklch.h"
#include "Output.h"
#include "PageFace.h"
#include "PageFix.h"
#include "Widgets.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

using namespace tintwell;

Q_DECLARE_METATYPE(tintwell::Palette)
Q_DECLARE_METATYPE(tintwell::Rgb)

namespace {

constexpr Rgb hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb)};
}

QColor qcolor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// Sets a slot's colour the way the user's slider moves do.
void setColour(Window &w, Slot s, Rgb c) {
  const auto base = static_cast<std::size_t>(s) * 3;
  w.form->sliders[base + 0]->setValue(c.r);
  w.form->sliders[base + 1]->setValue(c.g);
  w.form->sliders[base + 2]->setValue(c.b);
}

// A page with no main window: the model, and the picture as a preview would draw it.
class TestFace : public PageFace {
public:
  TestFace() {
    model_.setListener([this](const Page &, PageChanges what) { emit changed(what); });
  }
  PageModel &model() override { return model_; }
  const PageModel &model() const override { return model_; }
  QImage shownPicture() const override { return picture_; }
  void setPreviewFilter(std::function<Rgb(Rgb)> filter) override { filter_ = std::move(filter); }

  void showPicture(const QImage &picture) {
    picture_ = picture;
    emit changed(kPictureChanged);
  }
  void setColour(Slot s, Rgb c) { model_.setColour(s, c); }
  const Palette &colours() const { return model_.page().colours; }

private:
  PageModel model_;
  QImage picture_;
  std::function<Rgb(Rgb)> filter_;
};

// The Contrast window of a TestFace, owned by a widget that is never shown.
struct Watched {
  TestFace face; // outlives the window
  QWidget owner;
  ContrastWindow *window = nullptr;
  Watched() {
    owner.resize(606, 302);
    window = ContrastWindow::open(face, owner);
  }
  Watched(const Watched &) = delete;
  Watched &operator=(const Watched &) = delete;
};

ContrastWindow *contrastWindow(Window &w) {
  return w.form->findChild<ContrastWindow *>();
}

QString label(ContrastWindow *c, const char *name) {
  auto *l = c->findChild<QLabel *>(QLatin1String(name));
  return l ? l->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

QString ratio(Rgb a, Rgb b) {
  return QString::fromStdString(formatContrast(contrastRatio(a, b)));
}

// Shows a picture in the preview's picture box at its own size, as Load
// Picture leaves a small picture.
void showPicture(Window &w, const QImage &picture) {
  w.form->Image->setPicture(picture);
  w.form->Image->setGeometry(QRect(w.form->Image->pos(), picture.size()));
  w.form->Image->show();
}

// Right-clicks `target` and answers the context menu by choosing its first
// item; returns the texts the menu offered.
QStringList useContextMenu(QWidget *target, QPoint at) {
  QStringList offered;
  QTimer::singleShot(0, [&offered] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction *a : menu->actions())
      offered << a->text();
    if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().constFirst());
    QTest::keyClick(menu, Qt::Key_Return);
    if (menu->isVisible()) menu->close(); // never leave the test hanging
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
  return offered;
}

} // namespace

class ContrastWindowTest : public QObject {
  Q_OBJECT
private slots:
  void f7FromAnywhere_data();
  void f7FromAnywhere();
  void contextMenu_data();
  void contextMenu();
  void opensOnceAndKeepsItsOwnColours();
  void followsTheSliders();
  void fix_data();
  void fix();
  void fixWithNoPassingLightness();
  void linksSeenByDichromats_data();
  void linksSeenByDichromats();
  void fixPage_data();
  void fixPage();
  void fixPageFromThePreview();
  void fixPageOverThePicture();
  void pictureFigures();
  void pictureThatShowsNothing();
  void pictureFiguresWhateverTheScale();
  void scrim();
  void scrimThatCannotDo();
  void scrimInThePreview();
  void fixOverPicture();
  void fixOverPictureWithNoPassingLightness();
  void loadPictureUpdatesTheFigures();
  void visionChangesOnlyThePreview_data();
  void visionChangesOnlyThePreview();
  void closingEndsTheSimulation();
  void placement_data();
  void placement();
  void aWindowOfItsOwn();
  void windowSize_data();
  void windowSize();
  void sizedToItsFigures();
  void resize_data();
  void resize();
  void closingTheMainWindowClosesIt();
  void scrollsWhereTheScreenIsTooLow();
};

void ContrastWindowTest::f7FromAnywhere_data() {
  QTest::addColumn<QString>("focus");
  QTest::newRow("channel field") << "LEdG";
  QTest::newRow("first field") << "BEdR";
  QTest::newRow("Send") << "Button2";
  QTest::newRow("radio button") << "TOn";
}

void ContrastWindowTest::f7FromAnywhere() {
  QFETCH(QString, focus);
  Window w;
  QWidget *target = w.get(focus.toLatin1());
  target->setFocus(Qt::TabFocusReason);
  const auto *field = qobject_cast<QLineEdit *>(target);
  // Typed but not committed: leaving the field would commit it.
  if (field) QTest::keyClicks(target, "12");
  const QString tag = w.form->EditHTML->text();
  const QString sliders = w.sliderValues();

  QTest::keyClick(target, Qt::Key_F7);

  ContrastWindow *c = contrastWindow(w);
  QVERIFY(c);
  QVERIFY(c->isVisible());
  QVERIFY(!c->isModal());
  QCOMPARE(c->parent(), w.form.get());
  // F7 typed nothing and left no field: no message, no commit, no recalculation.
  QVERIFY(w.desktop->messages.isEmpty());
  if (field) QVERIFY(field->text().endsWith(QLatin1String("12")));
  QCOMPARE(w.sliderValues(), sliders);
  QCOMPARE(w.form->EditHTML->text(), tag);
}

void ContrastWindowTest::contextMenu_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QStringList>("items");
  // Paste colour for the background or the word under the pointer (a picture
  // is neither); Undo and Redo everywhere, with nothing to undo yet.
  const QStringList undo{QString(), "Undo", "Redo"};
  const QStringList contrast{QStringLiteral("Contrast\u2026"), QStringLiteral("Fix page")};
  const QStringList withPaste = contrast + QStringList{QString(), "Paste colour"} + undo;
  QTest::newRow("panel") << "Panel" << withPaste;
  QTest::newRow("sample word") << "LabelV" << withPaste;
  QTest::newRow("picture") << "Image" << contrast + undo;
}

void ContrastWindowTest::contextMenu() {
  QFETCH(QString, target);
  QFETCH(QStringList, items);
  Window w;
  QImage picture(20, 20, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  showPicture(w, picture);
  const QString sliders = w.sliderValues();

  QWidget *t = w.get(target.toLatin1());
  const QStringList offered = useContextMenu(t, t->rect().center());

  QCOMPARE(offered, items);
  ContrastWindow *c = contrastWindow(w);
  QVERIFY(c);
  QVERIFY(c->isVisible());
  // A right-click picks no colour.
  QCOMPARE(w.desktop->colourDialogRuns, 0);
  QCOMPARE(w.sliderValues(), sliders);
}

void ContrastWindowTest::opensOnceAndKeepsItsOwnColours() {
  Window w;
  setColour(w, Slot::Back, hex(0x000000));
  setColour(w, Slot::Text, hex(0x101010));
  ContrastWindow *first = ContrastWindow::open(w.form->face(), *w.form);
  first->close();
  QCOMPARE(ContrastWindow::open(w.form->face(), *w.form), first);
  QCOMPARE(w.form->findChildren<ContrastWindow *>().size(), 1);
  // The page is black on black; the window's own text is not.
  const QPalette own = first->palette();
  QCOMPARE(own.color(QPalette::Window), QApplication::palette().color(QPalette::Window));
  QCOMPARE(own.color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
}

void ContrastWindowTest::followsTheSliders() {
  Window w;
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);

  // At start: red Link on white reads 3.99:1.
  QCOMPARE(label(c, "backLinkRatio"), QStringLiteral("3.99:1"));
  QCOMPARE(label(c, "backLinkAA"), ContrastWindow::failText());
  QCOMPARE(label(c, "backLinkAAA"), ContrastWindow::failText());
  QCOMPARE(label(c, "backLinkLarge"), ContrastWindow::passText());
  QVERIFY(c->backRows[1].fix->isVisible());
  QCOMPARE(label(c, "backTextRatio"), QStringLiteral("21.00:1"));
  QVERIFY(!c->backRows[0].fix->isVisible());

  // One slider step at a time: LScR from 255 down to 118 makes Link #760000.
  w.slider("LScR")->setValue(118);
  QCOMPARE(label(c, "backLinkRatio"), ratio(hex(0x760000), hex(0xFFFFFF)));
  QCOMPARE(label(c, "backLinkAA"), ContrastWindow::passText());
  QCOMPARE(label(c, "backLinkAAA"), ContrastWindow::passText());
  QVERIFY(!c->backRows[1].fix->isVisible());
  // Dark red is hard to tell from black text.
  QCOMPARE(label(c, "textLinkRatio"), ratio(hex(0x760000), hex(0x000000)));
  QCOMPARE(label(c, "textLinkVerdict"), ContrastWindow::failText());
  QVERIFY(c->textRows[0].fix->isVisible());

  // A typed value reaches the window when the field is left.
  w.field("BEdG")->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(w.field("BEdG"), "0");
  QTest::keyClick(w.field("BEdG"), Qt::Key_Tab);
  QCOMPARE(label(c, "backTextRatio"), ratio(hex(0x000000), hex(0xFF00FF)));
  QCOMPARE(label(c, "backVLinkRatio"), ratio(hex(0x00FF00), hex(0xFF00FF)));
}

void ContrastWindowTest::fix_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("slot");
  QTest::addColumn<QList<uint>>("colours"); // Back, Text, Link, VLink, ALink as 0xRRGGBB

  const QList<uint> start{0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  QTest::newRow("light grey text")
      << "backTextFix" << 1 << QList<uint>{0xFFFFFF, 0x999999, 0xFF0000, 0x00FF00, 0x0000FF};
  QTest::newRow("red link on white") << "backLinkFix" << 2 << start;
  QTest::newRow("lime vlink on white") << "backVLinkFix" << 3 << start;
  QTest::newRow("blue alink on black")
      << "backALinkFix" << 4 << QList<uint>{0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
  QTest::newRow("navy link, too close to the text")
      << "textLinkFix" << 2 << QList<uint>{0xFFFFFF, 0x000000, 0x000080, 0x00FF00, 0x0000FF};
  QTest::newRow("light violet vlink on white")
      << "backVLinkFix" << 3 << QList<uint>{0xFFFFFF, 0x000000, 0xFF0000, 0xE070FF, 0x0000FF};
}

void ContrastWindowTest::fix() {
  QFETCH(QString, button);
  QFETCH(int, slot);
  QFETCH(QList<uint>, colours);
  Watched p;
  for (std::size_t s = 0; s < kSlots.size(); ++s)
    p.face.setColour(kSlots[s], hex(colours[static_cast<qsizetype>(s)]));
  ContrastWindow *c = p.window;
  auto *fixButton = c->findChild<QPushButton *>(button);
  QVERIFY(fixButton);
  QVERIFY2(fixButton->isVisible(), "a failing row offers Fix");
  const Palette before = p.face.colours();
  const Slot moved = kSlots[static_cast<std::size_t>(slot)];

  // The nearest passing colour, searched by brute force over every lightness
  // step: against Back for every word, and 3:1 against Text for a link.
  std::optional<Rgb> nearest;
  for (const Rgb step : lightnessSteps(before[moved])) {
    const bool passes =
        meetsContrast(contrastRatio(step, before[Slot::Back]), kContrastAA) &&
        (moved == Slot::Text || meetsContrast(contrastRatio(step, before[Slot::Text]), 3.0));
    if (passes &&
        (!nearest || oklabDistance(step, before[moved]) < oklabDistance(*nearest, before[moved])))
      nearest = step;
  }
  QVERIFY(nearest);

  QTest::mouseClick(fixButton, Qt::LeftButton);

  const Palette after = p.face.colours();
  const Rgb fixed = after[moved];
  QCOMPARE(QString::fromStdString(webColour(fixed)), QString::fromStdString(webColour(*nearest)));
  for (const Slot s : kSlots)
    if (s != moved) QCOMPARE(webColour(after[s]), webColour(before[s]));
  QVERIFY(!fixButton->isVisible());
  QVERIFY(c->message->text().isEmpty());

  // Same hue; a grey stays a grey.
  const Oklch was = toOklch(before[moved]), now = toOklch(fixed);
  if (was.c > 0.05) {
    QVERIFY2(hueDistance(was.h, now.h) < 3.0, qPrintable(QString::number(now.h - was.h)));
  } else {
    QVERIFY(now.c < 0.01);
  }

  // One step, which Undo takes back.
  QCOMPARE(QString::fromStdString(std::string(p.face.model().undoName())), QStringLiteral("Fix"));
  p.face.model().undo();
  QCOMPARE(p.face.colours(), before);
  QVERIFY(fixButton->isVisible());
}

void ContrastWindowTest::fixWithNoPassingLightness() {
  Watched p;
  // On white a link must be dark for 4.5:1, but light for 3:1 against #333333.
  p.face.setColour(Slot::Text, hex(0x333333));
  ContrastWindow *c = p.window;
  const Palette before = p.face.colours();
  const std::size_t steps = p.face.model().stepCount();

  QTest::mouseClick(c->backRows[1].fix, Qt::LeftButton);

  QVERIFY(c->message->isVisible());
  QVERIFY(c->message->text().contains(QLatin1String("No lightness")));
  QVERIFY(c->message->text().contains(QLatin1String("Link")));
  QVERIFY(c->message->text().contains(QLatin1String("4.5:1")));
  QVERIFY(c->message->text().contains(QLatin1String("3:1")));
  QCOMPARE(p.face.colours(), before);
  QCOMPARE(p.face.model().stepCount(), steps);

  // The next change of colours clears the note.
  p.face.setColour(Slot::Text, hex(0x000000));
  QVERIFY(!c->message->isVisible());
}

void ContrastWindowTest::linksSeenByDichromats_data() {
  QTest::addColumn<Rgb>("link");
  QTest::addColumn<QString>("seen");
  QTest::addColumn<QString>("verdict");
  // On black Text.
  QTest::newRow("apart for all") << hex(0xFF0000) << "3.28:1 P"
                                 << "pass";
  QTest::newRow("apart, but not for a protanope") << hex(0xC00000) << "2.19:1 P \u2717"
                                                  << "fail";
  // Below 3:1 for everyone with normal vision: the row's own verdict says so.
  QTest::newRow("not apart, apart for dichromats") << hex(0x0000FF) << "3.06:1 D"
                                                   << "pass";
}

void ContrastWindowTest::linksSeenByDichromats() {
  QFETCH(Rgb, link);
  QFETCH(QString, seen);
  QFETCH(QString, verdict);
  Watched p;
  p.face.setColour(Slot::Text, hex(0x000000));
  p.face.setColour(Slot::VLink, link);
  auto *l = p.window->findChild<QLabel *>(QStringLiteral("textVLinkSeen"));
  QVERIFY(l);
  QCOMPARE(l->text(), seen);
  QCOMPARE(l->accessibleName(), verdict);
  QVERIFY(l->toolTip().contains(QLatin1String("Deuteranopia: ")));
  QCOMPARE(l, p.window->textRows[1].seen);
}

void ContrastWindowTest::fixPage_data() {
  QTest::addColumn<Palette>("before");
  QTest::addColumn<int>("level"); // index in the level choice: AA, AAA
  QTest::addColumn<QString>("said");
  const Palette midGrey{
      {hex(0x777777), hex(0x000000), hex(0xFF0000), hex(0x00FF00), hex(0x0000FF)}};
  const Palette passing{
      {hex(0xFFFFFF), hex(0x000000), hex(0xC00000), hex(0x1565C0), hex(0x0B6E4F)}};
  QTest::newRow("the first page: Back stays") << kInitialPalette << 0 << QString();
  QTest::newRow("mid-grey: Back moves") << midGrey << 0 << "Back moved too";
  QTest::newRow("passing already") << passing << 0 << "passes already";
  QTest::newRow("AAA: no page") << kInitialPalette << 1 << "Link against Text cannot reach 3:1";
}

// One step named "Fix page" that Undo takes back; the window says what it
// could not do and where Back moved.
void ContrastWindowTest::fixPage() {
  QFETCH(Palette, before);
  QFETCH(int, level);
  QFETCH(QString, said);
  Watched p;
  for (const Slot s : kSlots)
    p.face.setColour(s, before[s]);
  ContrastWindow *c = p.window;
  c->levelChoice->setCurrentIndex(level);
  const std::size_t steps = p.face.model().stepCount();

  QTest::mouseClick(c->fixPageButton, Qt::LeftButton);

  const PageFix expected = tintwell::fixPage(before, c->pageLevel());
  QCOMPARE(p.face.colours(), expected.colours.value_or(before));
  QCOMPARE(c->message->isVisible(), !said.isEmpty());
  QVERIFY2(c->message->text().contains(said), qPrintable(c->message->text()));
  if (p.face.colours() == before) {
    QCOMPARE(p.face.model().stepCount(), steps);
    return;
  }
  QVERIFY(pagePasses(p.face.colours(), c->pageLevel()));
  QCOMPARE(p.face.model().undoName(), "Fix page");
  for (std::size_t i = 0; i < c->backRows.size(); ++i)
    QVERIFY(!c->backRows[i].fix->isVisible());
  p.face.model().undo();
  QCOMPARE(p.face.colours(), before);
}

// The preview's menu runs it too, and opens the window that tells what it did.
void ContrastWindowTest::fixPageFromThePreview() {
  Window w;
  setColour(w, Slot::Back, hex(0x777777));
  const Palette before = w.form->model().page().colours;
  const QStringList offered = useContextMenu(w.form->Panel, QPoint(3, 3));
  QVERIFY(offered.contains(QStringLiteral("Fix page")));
  // The menu ran its first item, Contrast; now its second.
  w.form->findChild<QAction *>(QStringLiteral("FixPageAction"))->trigger();
  ContrastWindow *c = contrastWindow(w);
  QVERIFY(c && c->isVisible());
  QCOMPARE(w.form->model().page().colours, *tintwell::fixPage(before).colours);
  QVERIFY(c->message->text().contains(QLatin1String("Back moved too")));
  QCOMPARE(w.form->EditHTML->text(),
           QString::fromLatin1(bodyTag(*tintwell::fixPage(before).colours)));
  QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.form->model().page().colours, before);
}

// "and over the picture": every word's lowest ratio over it reaches the level too.
void ContrastWindowTest::fixPageOverThePicture() {
  Watched p;
  QImage picture(20, 2, QImage::Format_RGB32);
  picture.fill(QColor(0xE8, 0xE8, 0xE8));
  ContrastWindow *c = p.window;
  QVERIFY(!c->overPictureChoice->isVisible());
  p.face.showPicture(picture);
  QVERIFY(c->overPictureChoice->isVisible());
  c->overPictureChoice->setChecked(true);
  QTest::mouseClick(c->fixPageButton, Qt::LeftButton);
  QCOMPARE(p.face.model().undoName(), "Fix page");
  QVERIFY(pagePasses(p.face.colours()));
  for (const char *row :
       {"pictureTextLowest", "pictureLinkLowest", "pictureVLinkLowest", "pictureALinkLowest"}) {
    const QString lowest = label(c, row);
    QVERIFY2(lowest.chopped(2).toDouble() >= 4.5, qPrintable(lowest));
  }
}

void ContrastWindowTest::pictureFigures() {
  Watched p;
  ContrastWindow *c = p.window;
  QVERIFY(c->pictureNote->isVisible());
  QCOMPARE(label(c, "pictureTextLowest"), QStringLiteral("\u2013"));

  // Five pixels: black, white, a transparent red (shows Back), a fifth of
  // black (white Back makes it #CCCCCC), and #767676.
  QImage picture(5, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
  picture.setPixel(1, 0, qRgba(255, 255, 255, 255));
  picture.setPixel(2, 0, qRgba(255, 0, 0, 0));
  picture.setPixel(3, 0, qRgba(0, 0, 0, 51));
  picture.setPixel(4, 0, qRgba(0x76, 0x76, 0x76, 255));
  p.face.showPicture(picture);

  QVERIFY(!c->pictureNote->isVisible());
  // Text (black) against 1, 21, 21, 13.07 and 4.62.
  QCOMPARE(label(c, "pictureTextLowest"), QStringLiteral("1.00:1"));
  QCOMPARE(label(c, "pictureTextMedian"), ratio(hex(0x000000), hex(0xCCCCCC)));
  // Blue ALink reads worst not on black but on the grey nearest its own luminance.
  QCOMPARE(label(c, "pictureALinkLowest"), ratio(hex(0x0000FF), hex(0x767676)));

  // Back turns black: the transparent pixel and the faint one now show black.
  p.face.setColour(Slot::Back, hex(0x000000));
  QCOMPARE(label(c, "pictureTextMedian"), QStringLiteral("1.00:1"));
  QCOMPARE(label(c, "pictureLinkMedian"), ratio(hex(0xFF0000), hex(0x000000)));

  // Removed: no figures.
  p.face.showPicture(QImage());
  QVERIFY(c->pictureNote->isVisible());
  QCOMPARE(label(c, "pictureLinkMedian"), QStringLiteral("\u2013"));
}

// The figures over a picture come from one raster, the picture stretched to
// the box in logical pixels: the same at every scale factor (this test also
// runs at QT_SCALE_FACTOR=2), where the drawn picture has twice the pixels.
void ContrastWindowTest::pictureFiguresWhateverTheScale() {
  Window w;
  QImage picture(7, 5, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(x * 40, 255 - y * 60, (x * y * 29) % 256));
  w.form->Image->setPicture(picture);
  w.form->Image->setGeometry(QRect(w.form->Image->pos(), QSize(150, 120)));
  w.form->Image->show();
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  const QStringList figures{label(c, "pictureTextLowest"), label(c, "pictureTextMedian"),
                            label(c, "pictureLinkLowest"), label(c, "pictureLinkMedian"),
                            label(c, "pictureALinkMedian")};
  QCOMPARE(figures.join(' '), QStringLiteral("1.06:1 6.08:1 1.00:1 1.91:1 2.48:1"));
  QCOMPARE(w.form->face().shownPicture().size(), QSize(150, 120));
}

// Named while a picture shows; switched on, one step, and the picture rows
// rate the picture under it: every word reaches 4.5:1 there.
void ContrastWindowTest::scrim() {
  Watched p;
  QImage picture(40, 30, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(x * 6, 255 - y * 8, 128));
  p.face.setColour(Slot::Link, hex(0x990000));
  p.face.setColour(Slot::VLink, hex(0x006600));
  p.face.showPicture(picture);
  ContrastWindow *c = p.window;
  QVERIFY(c->scrimChoice->isVisible());
  QVERIFY(!c->scrimChoice->isChecked());
  const ScrimFit fit = fitPageScrim(p.face.model().page(), picture);
  QVERIFY(fit.scrim && fit.scrim->hundredths > 0);
  QCOMPARE(c->scrimNote->text(), QString::fromStdString(scrimText(*fit.scrim)));

  c->scrimChoice->click();
  QVERIFY(p.face.model().page().scrim);
  QCOMPARE(p.face.model().undoName(), "Scrim on");
  for (const char *row :
       {"pictureTextLowest", "pictureLinkLowest", "pictureVLinkLowest", "pictureALinkLowest"}) {
    const QString lowest = label(c, row);
    QVERIFY2(lowest.chopped(2).toDouble() >= 4.5, qPrintable(lowest));
  }
  p.face.model().undo();
  QVERIFY(!p.face.model().page().scrim);
  QVERIFY(!c->scrimChoice->isChecked());
}

// Black reads on some scrim and mid-grey on another (every colour reads on
// black or on white at AA), but no one scrim suits both: the window says so.
void ContrastWindowTest::scrimThatCannotDo() {
  Watched p;
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(QColor(0x30, 0x90, 0xF0));
  p.face.setColour(Slot::Back, hex(0x777777));
  p.face.setColour(Slot::VLink, hex(0x777777));
  p.face.showPicture(picture);
  QCOMPARE(p.window->scrimNote->text(), QStringLiteral("No one scrim suits every word"));
  QVERIFY(!p.window->scrimNote->toolTip().isEmpty());
}

// The preview lays the page's scrim over its picture, and takes it away again.
void ContrastWindowTest::scrimInThePreview() {
  Window w;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("grey \"photo\".png"));
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(QColor(0x60, 0x60, 0x60)); // 3.34:1 under black
  QVERIFY(picture.save(path));
  QVERIFY(w.loadPicture(path));
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  // Green and black could read on no scrim together; only the shown words count.
  QVERIFY(!fitPageScrim(w.form->model().page(), w.form->face().shownPicture()).scrim);
  QCOMPARE(c->scrimNote->text(), QStringLiteral("No one scrim suits every word"));
  for (const char *off : {"LOff", "VOff", "AOff"})
    w.get<QRadioButton>(off)->click();
  QVERIFY(!w.form->Image->overlay().isValid());
  c->scrimChoice->click();
  const ScrimFit fit = fitPageScrim(w.form->model().page(), w.form->face().shownPicture());
  QVERIFY(fit.scrim && fit.scrim->hundredths > 0);
  QCOMPARE(w.form->Image->overlay(), scrimColour(*fit.scrim));

  // Copy as CSS puts the picture under the scrim into the body rule.
  w.form->findChild<QAction *>(QStringLiteral("CopyAsCss"))->trigger();
  const QString css = QApplication::clipboard()->text();
  const QString layer =
      QStringLiteral("rgb(255 255 255 / 0.%1)").arg(fit.scrim->hundredths, 2, 10, QLatin1Char('0'));
  QVERIFY2(css.startsWith(QStringLiteral("body { color: #000000; background: linear-gradient(%1, "
                                         "%1), url(\"grey \\\"photo\\\".png\"); "
                                         "background-color: #FFFFFF; }\n")
                              .arg(layer)),
           qPrintable(css));

  QTest::keyClick(w.form.get(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(!w.form->Image->overlay().isValid());
  w.form->findChild<QAction *>(QStringLiteral("CopyAsCss"))->trigger();
  QVERIFY(!QApplication::clipboard()->text().contains(QLatin1String("linear-gradient")));
}

void ContrastWindowTest::pictureThatShowsNothing() {
  // A picture fitted to nothing in one direction (1000 by 3 is shown 150 by
  // 0): the preview shows nothing, and the window rates nothing.
  Window w;
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  QImage picture(150, 1, QImage::Format_RGB32);
  picture.fill(Qt::black);
  w.form->Image->setPicture(picture);
  w.form->Image->setGeometry(QRect(w.form->Image->pos(), QSize(150, 0)));
  QVERIFY(w.form->face().shownPicture().isNull());
  QVERIFY(c->pictureNote->isVisible());
  QCOMPARE(label(c, "pictureTextLowest"), QStringLiteral("\u2013"));
}

// Black on the left, white on the right: only a narrow band of mid greys reads
// on both, and on a white Back too.
void ContrastWindowTest::fixOverPicture() {
  Watched p;
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(Qt::black);
  for (int y = 0; y < 20; ++y)
    for (int x = 10; x < 20; ++x)
      picture.setPixel(x, y, qRgb(255, 255, 255));
  p.face.showPicture(picture);
  p.face.setColour(Slot::Text, hex(0x999999));
  ContrastWindow *c = p.window;
  ContrastWindow::PictureRow &text = c->pictureRows[0];
  QVERIFY(text.fix->isVisible());

  QTest::mouseClick(text.fix, Qt::LeftButton);

  // The nearest grey that reaches 4.5:1 on black, on white and on Back.
  QCOMPARE(QString::fromStdString(webColour(p.face.colours()[Slot::Text])),
           QStringLiteral("767676"));
  QCOMPARE(label(c, "pictureTextLowest"), ratio(hex(0x767676), hex(0xFFFFFF)));
  QVERIFY(!text.fix->isVisible());
  QVERIFY(text.none->text().isEmpty());
  QVERIFY(!c->message->isVisible());
  QCOMPARE(QString::fromStdString(std::string(p.face.model().undoName())), QStringLiteral("Fix"));
}

void ContrastWindowTest::fixOverPictureWithNoPassingLightness() {
  Watched p;
  // Black to white: every ink is close to some pixel.
  QImage picture(64, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x)
      picture.setPixel(x, y, qRgb(x * 4, x * 4, x * 4));
  p.face.showPicture(picture);
  ContrastWindow *c = p.window;
  ContrastWindow::PictureRow &link = c->pictureRows[1];
  QVERIFY(link.fix->isVisible());
  const Palette before = p.face.colours();

  QTest::mouseClick(link.fix, Qt::LeftButton);

  QVERIFY2(link.none->text().startsWith(QLatin1String("none: best ")),
           qPrintable(link.none->text()));
  QVERIFY(link.none->text().endsWith(QLatin1String(":1")));
  QVERIFY(link.none->isVisible());
  QVERIFY(c->message->isVisible());
  QVERIFY(c->message->text().contains(QLatin1String("Link")));
  QVERIFY(c->message->text().contains(link.none->text().mid(11)));
  QCOMPARE(p.face.colours(), before);

  // The next change of colours clears both notes.
  p.face.setColour(Slot::Text, hex(0x101010));
  QVERIFY(!c->message->isVisible());
  QVERIFY(link.none->text().isEmpty());
  QVERIFY(!link.none->isVisible());
}

void ContrastWindowTest::loadPictureUpdatesTheFigures() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // Grey, opaque: every pixel the same, so lowest and median agree.
  QImage grey(40, 20, QImage::Format_RGB32);
  grey.fill(QColor(0x76, 0x76, 0x76));
  const QString path = dir.filePath(QStringLiteral("grey.png"));
  QVERIFY(grey.save(path, "PNG"));

  Window w;
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  QVERIFY(w.loadPicture(path));
  QVERIFY(w.form->Image->hasPicture());
  QVERIFY(!c->pictureNote->isVisible());
  QCOMPARE(label(c, "pictureTextLowest"), ratio(hex(0x000000), hex(0x767676)));
  QCOMPARE(label(c, "pictureTextMedian"), ratio(hex(0x000000), hex(0x767676)));

  // Load Picture cancelled: the picture is gone, and so are the figures.
  QVERIFY(w.loadPicture(std::nullopt));
  QVERIFY(c->pictureNote->isVisible());
  QCOMPARE(label(c, "pictureTextLowest"), QStringLiteral("\u2013"));
}

void ContrastWindowTest::visionChangesOnlyThePreview_data() {
  QTest::addColumn<int>("vision");
  for (const Vision v : kVisions)
    if (v != Vision::Normal) QTest::newRow(visionName(v).data()) << static_cast<int>(v);
}

void ContrastWindowTest::visionChangesOnlyThePreview() {
  QFETCH(int, vision);
  const auto v = static_cast<Vision>(vision);
  Window w;
  setColour(w, Slot::Back, hex(0xF0E0C0));
  setColour(w, Slot::Link, hex(0xCC2200));
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
  picture.setPixel(1, 0, qRgba(0, 200, 0, 255));
  showPicture(w, picture);
  w.form->RadioButton2->setChecked(true);

  const QString sliders = w.sliderValues();
  QStringList fields;
  for (QLineEdit *f : w.form->fields)
    fields << f->text();
  const QString tag = w.form->EditHTML->text();
  const Palette colours = w.form->model().page().colours;
  const QString style = QString::fromLatin1(styleBlock(colours));

  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  c->visionChoice->setCurrentIndex(vision);

  // The panel, its words and its picture show what such a viewer sees...
  QCOMPARE(w.form->Panel->palette().color(QPalette::Window),
           qcolor(simulateVision(colours[Slot::Back], v)));
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText),
           qcolor(simulateVision(colours[Slot::Link], v)));
  QCOMPARE(w.form->LabelT->palette().color(QPalette::WindowText),
           qcolor(simulateVision(colours[Slot::Text], v)));
  const QImage drawn = w.form->Image->grab().toImage();
  QCOMPARE(QColor(drawn.pixel(0, 0)), qcolor(simulateVision(hex(0xFF0000), v)));
  QCOMPARE(QColor(drawn.pixel(1, 0)), qcolor(simulateVision(hex(0x00C800), v)));
  QCOMPARE(w.form->Image->picture().pixel(0, 0), qRgba(255, 0, 0, 255));

  // ...and nothing else changes: sliders, fields, tag, the style block sent,
  // and the window's own figures, which rate the real colours.
  QCOMPARE(w.sliderValues(), sliders);
  QStringList fieldsNow;
  for (QLineEdit *f : w.form->fields)
    fieldsNow << f->text();
  QCOMPARE(fieldsNow, fields);
  QCOMPARE(w.form->EditHTML->text(), tag);
  QCOMPARE(label(c, "backLinkRatio"), ratio(hex(0xCC2200), hex(0xF0E0C0)));
  QTest::mouseClick(w.form->Button2, Qt::LeftButton);
  QCOMPARE(QApplication::clipboard()->text(), style);

  // A slider change while simulating: the preview shows the new colour, simulated.
  setColour(w, Slot::Back, hex(0x203040));
  QCOMPARE(w.form->Panel->palette().color(QPalette::Window),
           qcolor(simulateVision(hex(0x203040), v)));
  QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(bodyTag(w.form->model().page().colours)));

  // Back to normal vision: the real colours again.
  c->visionChoice->setCurrentIndex(0);
  QCOMPARE(w.form->Panel->palette().color(QPalette::Window), qcolor(hex(0x203040)));
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText), qcolor(hex(0xCC2200)));
  QCOMPARE(QColor(w.form->Image->grab().toImage().pixel(0, 0)), QColor(255, 0, 0));
}

void ContrastWindowTest::closingEndsTheSimulation() {
  Window w;
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  c->setVision(Vision::Achromatopsia);
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText),
           qcolor(simulateVision(hex(0xFF0000), Vision::Achromatopsia)));
  c->close();
  QCOMPARE(c->visionChoice->currentIndex(), 0);
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  // Before any recalculation Text keeps the colour it was built with.
  QCOMPARE(w.form->LabelT->palette().color(QPalette::WindowText),
           QApplication::palette().color(QPalette::WindowText));
}

void ContrastWindowTest::placement_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QPoint>("mainAt"); // the main window's frame; (-1,-1): centred
  QTest::addColumn<QSize>("own");     // the Contrast window's frame; empty: as built here
  QTest::addColumn<QString>("where");
  QTest::addColumn<QRect>("cover"); // what it may hide, in the main window's frame

  // A 1280x1024 screen with a 30-pixel panel at the bottom, in logical pixels.
  const auto screen = [](double scale) {
    return QRect(0, 0, qFloor(1280 / scale), qFloor((1024 - 30) / scale));
  };
  const QPoint centred(-1, -1);
  QTest::newRow("1280x1024 x1, centred") << screen(1) << centred << QSize() << "right" << QRect();
  QTest::newRow("1280x1024 x1.25, centred")
      << screen(1.25) << centred << QSize() << "any" << QRect();
  QTest::newRow("1280x1024 x1.5, centred") << screen(1.5) << centred << QSize() << "any" << QRect();
  QTest::newRow("1280x1024 x2, centred") << screen(2) << centred << QSize() << "any" << QRect();
  QTest::newRow("main at the right edge")
      << screen(1) << QPoint(660, 100) << QSize() << "left" << QRect();
  QTest::newRow("main at the top-left")
      << screen(1) << QPoint(0, 0) << QSize() << "right" << QRect();
  QTest::newRow("main low on the screen")
      << screen(1) << QPoint(300, 700) << QSize() << "right" << QRect();
  QTest::newRow("main half off the screen")
      << screen(1) << QPoint(-300, -10) << QSize() << "right" << QRect();
  QTest::newRow("800x600, room below")
      << QRect(0, 0, 800, 600) << QPoint(90, 0) << QSize(300, 250) << "below" << QRect();
  QTest::newRow("800x600, room above")
      << QRect(0, 0, 800, 600) << QPoint(90, 300) << QSize(300, 250) << "above" << QRect();
  QTest::newRow("640x480, no room")
      << QRect(0, 0, 640, 480) << centred << QSize() << "any" << QRect();
  QTest::newRow("larger than the screen")
      << QRect(0, 0, 320, 240) << QPoint(0, 0) << QSize(400, 300) << "any" << QRect();
  QTest::newRow("second screen to the right")
      << QRect(1280, 0, 1024, 768) << QPoint(1380, 100) << QSize(300, 460) << "right" << QRect();
  QTest::newRow("second screen to the left")
      << QRect(-1024, 0, 1024, 738) << QPoint(-640, 100) << QSize() << "left" << QRect();
  // No room beside it: over the sliders (right of the preview, below the tag).
  const QRect sliders(4 + 272, 24 + 48, 334, 254);
  QTest::newRow("1280x1024 x1.5, over the sliders")
      << screen(1.5) << centred << QSize() << "sliders" << sliders;
  QTest::newRow("1280x1024 x2, over the sliders")
      << screen(2) << centred << QSize() << "sliders" << sliders;
  QTest::newRow("640x480, over the sliders")
      << QRect(0, 0, 640, 480) << centred << QSize(330, 440) << "sliders" << sliders;
  QTest::newRow("room beside it: the sliders stay free")
      << screen(1) << centred << QSize() << "right" << sliders;
}

void ContrastWindowTest::placement() {
  QFETCH(QRect, available);
  QFETCH(QPoint, mainAt);
  QFETCH(QSize, own);
  QFETCH(QString, where);
  QFETCH(QRect, cover);

  // A desktop frame: borders of 4 and a title bar of 24.
  const QMargins decoration(4, 24, 4, 4);
  if (own.isEmpty()) {
    TestFace face;
    ContrastWindow built(face, nullptr);
    built.adjustSize();
    own = built.size().grownBy(decoration);
  }
  QRect main(QPoint(), QSize(606, 302).grownBy(decoration));
  if (mainAt == QPoint(-1, -1))
    main.moveCenter(available.center());
  else
    main.moveTopLeft(mainAt);

  if (cover.isValid()) cover.translate(main.topLeft());
  const QRect placed(contrastWindowPlace(available, main, own, cover), own);
  const QString seen = QStringLiteral("%1,%2 %3x%4, main %5,%6 %7x%8")
                           .arg(placed.x())
                           .arg(placed.y())
                           .arg(own.width())
                           .arg(own.height())
                           .arg(main.x())
                           .arg(main.y())
                           .arg(main.width())
                           .arg(main.height());
  // Wholly on the screen's available area; where it is larger than that, it
  // starts at the area's edge, so that its title bar and left edge stay there.
  // (How large it is built depends on the fonts installed.)
  const bool fitsAcross = own.width() <= available.width();
  const bool fitsDown = own.height() <= available.height();
  if (fitsAcross)
    QVERIFY2(placed.left() >= available.left() && placed.right() <= available.right(),
             qPrintable(seen));
  else
    QVERIFY2(placed.left() == available.left(), qPrintable(seen));
  if (fitsDown)
    QVERIFY2(placed.top() >= available.top() && placed.bottom() <= available.bottom(),
             qPrintable(seen));
  else
    QVERIFY2(placed.top() == available.top(), qPrintable(seen));
  if (!fitsAcross || !fitsDown) return;

  if (where == QLatin1String("right")) {
    QVERIFY2(placed.left() > main.right() && placed.left() - main.right() <= 9, qPrintable(seen));
  } else if (where == QLatin1String("left")) {
    QVERIFY2(placed.right() < main.left() && main.left() - placed.right() <= 9, qPrintable(seen));
  } else if (where == QLatin1String("below")) {
    QVERIFY2(placed.top() > main.bottom(), qPrintable(seen));
  } else if (where == QLatin1String("above")) {
    QVERIFY2(placed.bottom() < main.top(), qPrintable(seen));
  } else if (where == QLatin1String("sliders")) {
    // Its corner on the sliders' unless the screen's edge pushes it back; the
    // preview, left of the sliders, stays in view where the window fits beside it.
    QVERIFY2(placed.left() == cover.left() || placed.right() == available.right(),
             qPrintable(seen));
    QVERIFY2(placed.top() == cover.top() || placed.bottom() == available.bottom(),
             qPrintable(seen));
    if (available.right() - cover.left() + 1 >= own.width())
      QVERIFY2(placed.left() >= cover.left(), qPrintable(seen));
  } else {
    // Where it cannot avoid the main window, it covers no more of it than
    // the best corner of the screen would.
    const auto covered = [&](QRect r) {
      const QRect both = r.intersected(main);
      return both.isEmpty() ? 0 : both.width() * both.height();
    };
    int best = covered(placed);
    for (const QPoint corner :
         {available.topLeft(), available.topRight() - QPoint(own.width() - 1, 0),
          available.bottomLeft() - QPoint(0, own.height() - 1),
          available.bottomRight() - QPoint(own.width() - 1, own.height() - 1)})
      best = std::min(best, covered(QRect(corner, own).intersected(available)));
    QVERIFY2(covered(placed) <= best, qPrintable(seen));
  }
}

void ContrastWindowTest::aWindowOfItsOwn() {
  Window w;
  QTest::keyClick(w.field("BEdR"), Qt::Key_F7);
  ContrastWindow *c = contrastWindow(w);
  QVERIFY(c);
  // An ordinary window, not a dialog or tool that the desktop keeps above the
  // main window: clicking the main window brings that to the front.
  QCOMPARE(c->windowType(), Qt::Window);
  QVERIFY(!(c->windowFlags() & Qt::WindowStaysOnTopHint));
  QVERIFY(c->windowHandle());
  QCOMPARE(c->windowHandle()->transientParent(), nullptr);
  QVERIFY(c->windowFlags() & Qt::WindowCloseButtonHint);
  // Opened inside the screen's available area.
  const QRect available = w.form->screen()->availableGeometry();
  QVERIFY(available.contains(c->frameGeometry()));
}

QTEST_MAIN(ContrastWindowTest)
#include "contrast_window_test.moc"

void ContrastWindowTest::windowSize_data() {
  QTest::addColumn<QSize>("wanted");
  QTest::addColumn<QSize>("room");
  QTest::addColumn<QSize>("size");
  // A scroll bar 15 pixels wide.
  QTest::newRow("fits") << QSize(300, 460) << QSize(1280, 994) << QSize(300, 460);
  QTest::newRow("exactly as high as the room")
      << QSize(300, 460) << QSize(640, 460) << QSize(300, 460);
  QTest::newRow("too high: scrolls, wider by the bar")
      << QSize(300, 505) << QSize(640, 476) << QSize(315, 476);
  QTest::newRow("too high, no room for the bar")
      << QSize(300, 505) << QSize(310, 476) << QSize(310, 476);
  QTest::newRow("too wide") << QSize(700, 400) << QSize(640, 476) << QSize(640, 400);
  QTest::newRow("no room at all") << QSize(300, 460) << QSize(0, -20) << QSize(1, 1);
}

void ContrastWindowTest::windowSize() {
  QFETCH(QSize, wanted);
  QFETCH(QSize, room);
  QFETCH(QSize, size);
  QCOMPARE(contrastWindowSize(wanted, room, 15), size);
}

// As large as its figures when it opens; then as high as they are while rows
// come and go, never narrower, and always where it was put, with nothing to scroll.
void ContrastWindowTest::sizedToItsFigures() {
  Window w;
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  QWidget *figures = c->scroll->widget();
  const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
  settle();
  QCOMPARE(c->size(), figures->sizeHint());
  QCOMPARE(c->scroll->verticalScrollBar()->maximum(), 0);
  QCOMPARE(c->scroll->horizontalScrollBar()->maximum(), 0);
  const QRect opened = c->geometry();
  const auto keptPlace = [&] {
    settle();
    QCOMPARE(c->geometry().topLeft(), opened.topLeft());
    QVERIFY2(c->width() >= opened.width(), qPrintable(QString::number(c->width())));
    QCOMPARE(c->height(), figures->sizeHint().height());
    QVERIFY(c->width() >= figures->sizeHint().width());
    QCOMPARE(c->scroll->verticalScrollBar()->maximum(), 0);
  };

  // Black to white: no lightness of any hue reads over all of it.
  QImage picture(64, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x)
      picture.setPixel(x, y, qRgb(x * 4, x * 4, x * 4));
  showPicture(w, picture);
  keptPlace();
  QVERIFY2(c->height() > opened.height(), qPrintable(QString::number(c->height())));
  const int widthWithPicture = c->width();

  // The row and the message say that nothing reads, and the window stays put.
  c->fixOverPicture(Slot::Link);
  QVERIFY(c->pictureRows[1].none->isVisible());
  keptPlace();

  w.form->Image->clearPicture();
  keptPlace();
  QVERIFY(c->width() >= widthWithPicture);
}

// The open window's new size: its width kept, its height its figures', grown
// only into the room, scrolling beyond it.
void ContrastWindowTest::resize_data() {
  QTest::addColumn<QSize>("now");
  QTest::addColumn<QSize>("wanted");
  QTest::addColumn<QSize>("room");
  QTest::addColumn<QSize>("size");
  QTest::newRow("narrower figures keep the width")
      << QSize(320, 400) << QSize(294, 380) << QSize(900, 900) << QSize(320, 380);
  QTest::newRow("wider figures widen it")
      << QSize(320, 400) << QSize(343, 460) << QSize(900, 900) << QSize(343, 460);
  QTest::newRow("no wider than the room")
      << QSize(320, 400) << QSize(400, 400) << QSize(350, 900) << QSize(350, 400);
  QTest::newRow("too high for the room: scrolls")
      << QSize(320, 400) << QSize(320, 600) << QSize(900, 500) << QSize(335, 500);
  QTest::newRow("a room smaller than the window keeps its width")
      << QSize(320, 400) << QSize(300, 380) << QSize(200, 200) << QSize(320, 380);
}

void ContrastWindowTest::resize() {
  QFETCH(QSize, now);
  QFETCH(QSize, wanted);
  QFETCH(QSize, room);
  QFETCH(QSize, size);
  QCOMPARE(contrastWindowResize(now, wanted, room, 15), size);
}

// Closing the main window, as the window manager's close button does, takes
// the Contrast window with it: no window is left whose Fix changes colours
// nobody sees.
void ContrastWindowTest::closingTheMainWindowClosesIt() {
  Window w;
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  QVERIFY(c->isVisible());
  QVERIFY(w.form->close());
  QVERIFY(!w.form->isVisible());
  QVERIFY(!c->isVisible());
}

// Where the figures are higher than the screen (a large font, a high scale
// factor, a small screen), the window stays on the screen with room for a
// title bar, and its figures scroll.
void ContrastWindowTest::scrollsWhereTheScreenIsTooLow() {
  const QFont before = QApplication::font();
  const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
  QFont large = before;
  large.setPixelSize(40);
  QApplication::setFont(large);

  Window w;
  QTest::keyClick(w.field("BEdR"), Qt::Key_F7);
  ContrastWindow *c = contrastWindow(w);
  QVERIFY(c);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QRect available = w.form->screen()->availableGeometry();
  const QSize wanted = c->scroll->widget()->sizeHint();
  QVERIFY2(wanted.height() > available.height(),
           qPrintable(QStringLiteral("the figures fit: %1 of %2")
                          .arg(wanted.height())
                          .arg(available.height())));

  const QRect at = c->geometry();
  const QString seen = QStringLiteral("%1,%2 %3x%4 on %5x%6")
                           .arg(at.x())
                           .arg(at.y())
                           .arg(at.width())
                           .arg(at.height())
                           .arg(available.width())
                           .arg(available.height());
  QVERIFY2(available.contains(at), qPrintable(seen));
  QVERIFY2(at.height() < available.height(), qPrintable(seen));
  QVERIFY(c->scroll->verticalScrollBar()->isVisible());
  QVERIFY(c->scroll->verticalScrollBar()->maximum() > 0);
  // The last figure can be brought into view.
  c->scroll->ensureWidgetVisible(c->visionChoice);
  QVERIFY(c->scroll->verticalScrollBar()->value() > 0);
  const QRect choice(c->visionChoice->mapTo(c->scroll->viewport(), QPoint()),
                     c->visionChoice->size());
  QVERIFY(c->scroll->viewport()->rect().contains(choice));
}
