// The main window as built: every control's kind, place, caption and initial
// value; the window itself; the start state; the keyboard focus order; the
// version box; and Exit.
#include "MainLayout.h"
#include "Unit1.h"
#include "Version.h"
#include "Widgets.h"
#include "WindowFixture.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

const char *const kSampleTag = "<Body BgColor=\"#C0D4C0\" Text=\"#000000\" Link=\"#0000FF\" "
                               "VLink=\"#C000E0\" ALink=\"#C000E0\">";

// The text a control shows: caption, title, edit text or slider position.
QString shownText(QWidget *w) {
  if (auto *g = qobject_cast<QGroupBox *>(w)) return g->title();
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  if (auto *s = qobject_cast<QScrollBar *>(w)) return QString::number(s->value());
  return {};
}

} // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
private slots:
  void controls_data();
  void controls();
  void window();
  void startState();
  void tabOrder_data();
  void tabOrder();
  void fieldSelection();
  void toolTips();
  void accessibleNames();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void fieldContextMenu();
  void radioIndicatorShowsItsState_data();
  void radioIndicatorShowsItsState();
  void radioButtonsDrawnWhole_data();
  void radioButtonsDrawnWhole();
  void valuesClearOfTheFieldBorder_data();
  void valuesClearOfTheFieldBorder();
  void captionsClearOfTheButtonFrame_data();
  void captionsClearOfTheButtonFrame();
  void colourChooserOnWayland_data();
  void colourChooserOnWayland();
  void versionBox_data();
  void versionBox();
  void versionBoxIsFreshEachTime();
  void exitCommitsAndEndsTheLoop();
  void messageBoxesKeepSentencesWhole_data();
  void messageBoxesKeepSentencesWhole();
};

void MainWindowTest::controls_data() {
  QTest::addColumn<QString>("className");
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("fontPx");
  QTest::addColumn<bool>("bold");

  const auto row = [](const char *name, const char *cls, const char *parent, QRect g,
                      const QString &text, int px, bool bold = false) {
    QTest::newRow(name) << QString::fromLatin1(cls) << QString::fromLatin1(parent) << g << text
                        << px << bold;
  };
  row("HTMLGroup", "QGroupBox", "MainForm", {8, 0, 593, 45}, "Body Tag", 13);
  row("Panel", "QFrame", "MainForm", {8, 54, 250, 240}, "", 21);
  row("BackG", "QGroupBox", "MainForm", {272, 48, 161, 80}, "Back", 13);
  row("TextG", "QGroupBox", "MainForm", {272, 131, 161, 80}, "Text", 13);
  row("LinkG", "QGroupBox", "MainForm", {272, 214, 161, 80}, "Link", 13);
  row("VLinkG", "QGroupBox", "MainForm", {440, 49, 161, 80}, "VLink", 13);
  row("ALinkG", "QGroupBox", "MainForm", {440, 131, 161, 80}, "ALink", 13);
  row("ButtonIMG", "QPushButton", "MainForm", {440, 220, 75, 25}, "Load Picture", 12);
  row("ButtonTXT", "QPushButton", "MainForm", {440, 246, 75, 25}, "Text OFF", 11);
  row("ButtonVer", "QPushButton", "MainForm", {440, 272, 75, 25}, "Version", 12);
  row("BitBtnEXT", "tintwell::PictureButton", "MainForm", {520, 220, 80, 77}, "Exit", 12, true);
  row("Button2", "QPushButton", "HTMLGroup", {539, 20, 50, 19}, "Send", 13);
  row("EditHTML", "QLineEdit", "HTMLGroup", {8, 20, 529, 19}, kSampleTag, 11);
  row("RadioButton1", "QRadioButton", "HTMLGroup", {416, 9, 49, 9}, "HTML", 11);
  row("RadioButton2", "QRadioButton", "HTMLGroup", {472, 9, 49, 9}, "Style", 11);
  // With no picture the picture box covers nothing, at its corner.
  row("Image", "tintwell::ImageBox", "Panel", {50, 26, 0, 0}, "", 21);
  row("LabelT", "QLabel", "Panel", {63, 184, 35, 16}, "Text", 16, true);
  row("LabelL", "QLabel", "Panel", {63, 208, 32, 16}, "Link", 16, true);
  row("LabelV", "QLabel", "Panel", {143, 184, 43, 16}, "VLink", 16, true);
  row("LabelA", "QLabel", "Panel", {143, 208, 43, 16}, "ALink", 16, true);

  struct Group {
    const char *box, *prefix, *slot;
    int r, g, b;
  };
  const Group groups[] = {{"BackG", "B", "Back", 255, 255, 255},
                          {"TextG", "T", "Text", 0, 0, 0},
                          {"LinkG", "L", "Link", 255, 0, 0},
                          {"VLinkG", "V", "VLink", 0, 255, 0},
                          {"ALinkG", "A", "ALink", 0, 0, 255}};
  int label = 1;
  for (const Group &g : groups) {
    const auto name = [&](const char *what) {
      return (QString::fromLatin1(g.prefix) + what).toLatin1();
    };
    const QRect labelRects[] = {{10, 20, 10, 13}, {10, 38, 11, 13}, {10, 56, 10, 13}};
    const char *letters[] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c)
      row(QByteArray("Label" + QByteArray::number(label++)).constData(), "QLabel", g.box,
          labelRects[c], letters[c], 13, true);
    row(QByteArray("ColorPicButton").append(g.slot).constData(), "QToolButton", g.box,
        {129, 9, 25, 9}, "", 13);
    const int values[] = {g.r, g.g, g.b};
    const int sliderTop[] = {22, 41, 58}, editTop[] = {18, 36, 54};
    for (int c = 0; c < 3; ++c) {
      row(name("Sc").append(letters[c]).constData(), "QScrollBar", g.box,
          {24, sliderTop[c], 100, 10}, QString::number(values[c]), 13);
      row(name("Ed").append(letters[c]).constData(), "QLineEdit", g.box, {128, editTop[c], 25, 19},
          QString::number(values[c]), 11);
    }
    if (QByteArray(g.prefix) != "B") {
      row(name("On").constData(), "QRadioButton", g.box, {40, 10, 40, 9}, "ON", 11);
      row(name("Off").constData(), "QRadioButton", g.box, {80, 10, 40, 9}, "OFF", 11);
    }
  }
}

void MainWindowTest::controls() {
  QFETCH(QString, className);
  QFETCH(QString, parent);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(int, fontPx);
  QFETCH(bool, bold);

  Window w;
  QWidget *c = w.get(QTest::currentDataTag());
  QVERIFY2(c, "no control by that name");
  QCOMPARE(c->metaObject()->className(), className);
  QCOMPARE(c->parentWidget()->objectName(), parent);
  QCOMPARE(c->geometry(), geometry);
  QCOMPARE(shownText(c), text);
  QCOMPARE(c->font().pixelSize(), fontPx);
  QCOMPARE(c->font().bold(), bold);
  QCOMPARE(c->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
}

void MainWindowTest::window() {
  Window w;
  TMainForm &f = *w.form;
  QCOMPARE(f.windowTitle(), QStringLiteral("Tintwell"));
  QCOMPARE(f.size(), QSize(606, 302));
  QCOMPARE(f.minimumSize(), f.maximumSize());
  QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);
  QVERIFY(f.windowFlags() & Qt::WindowCloseButtonHint);
  QCOMPARE(f.palette().color(QPalette::Window), QColor(Qt::black));
  QCOMPARE(f.font().pixelSize(), 21);
  QCOMPARE(f.ColorDialog1().parent(), &f);
  QCOMPARE(f.OpenPictureDialog().parent(), &f);
}

void MainWindowTest::startState() {
  Window w;
  QCOMPARE(w.focusName(), QStringLiteral("BEdR"));
  QCOMPARE(w.field("BEdR")->selectedText(), QStringLiteral("255"));
  // No handler ran while the window was built: the stored sample tag is still there.
  QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(tintwell::layout::kSampleTag));
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
  for (const char *on : {"TOn", "LOn", "VOn", "AOn", "RadioButton1"})
    QVERIFY2(w.get<QRadioButton>(on)->isChecked(), on);
  for (const char *off : {"TOff", "LOff", "VOff", "AOff", "RadioButton2"})
    QVERIFY2(!w.get<QRadioButton>(off)->isChecked(), off);
  for (const char *label : {"LabelT", "LabelL", "LabelV", "LabelA"})
    QVERIFY2(w.get(label)->isVisible(), label);
  QCOMPARE(w.form->ButtonTXT->text(), QStringLiteral("Text OFF"));
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(w.form->Panel->palette().color(QPalette::Window), QColor(Qt::white));
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  QCOMPARE(w.form->LabelV->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  QCOMPARE(w.form->LabelA->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  QVERIFY(w.desktop->messages.isEmpty());
  QCOMPARE(w.form->ColorDialog1().currentColor(), QColor(Qt::black));
}

void MainWindowTest::tabOrder_data() {
  QTest::addColumn<QStringList>("checkFirst");
  QTest::addColumn<QStringList>("walk");
  const QString groups = "TEdR TEdG TEdB %1 LEdR LEdG LEdB %2 VEdR VEdG VEdB %3 AEdR AEdG AEdB %4";
  const QString tail = " Button2 %1 ButtonIMG ButtonVer BitBtnEXT ButtonTXT BEdR";
  QTest::newRow("at start") << QStringList()
                            << ("BEdG BEdB " + groups.arg("TOn", "LOn", "VOn", "AOn") +
                                tail.arg("RadioButton1"))
                                   .split(' ');
  QTest::newRow("other buttons checked")
      << QStringList{"TOff", "VOff", "RadioButton2"}
      << ("BEdG BEdB " + groups.arg("TOff", "LOn", "VOff", "AOn") + tail.arg("RadioButton2"))
             .split(' ');
}

void MainWindowTest::tabOrder() {
  QFETCH(QStringList, checkFirst);
  QFETCH(QStringList, walk);
  Window w;
  for (const QString &name : checkFirst)
    w.get<QRadioButton>(name.toLatin1())->setChecked(true);
  QStringList seen;
  for (int i = 0; i < walk.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen << w.focusName();
  }
  QCOMPARE(seen, walk);

  // Shift+Tab walks back.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(w.focusName(), QStringLiteral("ButtonTXT"));
}

void MainWindowTest::fieldSelection() {
  Window w;
  // From the keyboard the whole text is selected; Enter moves on like Tab.
  QTest::keyClick(w.field("BEdR"), Qt::Key_Tab);
  QCOMPARE(w.field("BEdG")->selectedText(), QStringLiteral("255"));
  QTest::keyClick(w.field("BEdG"), Qt::Key_Return);
  QCOMPARE(w.focusName(), QStringLiteral("BEdB"));
  QCOMPARE(w.field("BEdB")->selectedText(), QStringLiteral("255"));
  QTest::keyClick(w.field("BEdB"), Qt::Key_Return);
  QCOMPARE(w.focusName(), QStringLiteral("TEdR"));
  QCOMPARE(w.field("TEdR")->selectedText(), QStringLiteral("0"));
  // A mouse click only places the caret.
  QLineEdit *link = w.field("LEdR");
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
  QCOMPARE(w.focusName(), QStringLiteral("LEdR"));
  QVERIFY(!link->hasSelectedText());
  // Enter in the last field of a group goes to the group's checked radio button.
  QTest::keyClick(w.field("TEdR"), Qt::Key_Return);
  w.field("TEdB")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.field("TEdB"), Qt::Key_Return);
  QCOMPARE(w.focusName(), QStringLiteral("TOn"));
}

void MainWindowTest::toolTips() {
  Window w;
  const QHash<QString, QString> expected{{"Button2", "クリップボードへコピー"},
                                         {"ButtonIMG", "表示する画像を選択"},
                                         {"ButtonTXT", "画像ボックスのテキスト表示"},
                                         {"ButtonVer", "Version情報"},
                                         {"BitBtnEXT", "終了"}};
  for (QWidget *c : w.form->findChildren<QWidget *>()) {
    if (c->window() != w.form.get()) continue;
    QCOMPARE(c->toolTip(), expected.value(c->objectName()));
  }
}

void MainWindowTest::accessibleNames() {
  Window w;
  QCOMPARE(w.slider("LScG")->accessibleName(), QStringLiteral("Link green"));
  QCOMPARE(w.field("BEdR")->accessibleName(), QStringLiteral("Back red"));
  QCOMPARE(w.field("AEdB")->accessibleName(), QStringLiteral("ALink blue"));
  QCOMPARE(w.get("ColorPicButtonLink")->accessibleName(), QStringLiteral("Pick Link colour"));
  for (QScrollBar *s : w.form->sliders)
    QVERIFY(!s->accessibleName().isEmpty());
}

void MainWindowTest::enterPressesTheFocusedButton_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("modifiers");
  for (const char *name : {"Button2", "ButtonIMG", "ButtonTXT", "ButtonVer", "BitBtnEXT"}) {
    QTest::newRow(QByteArray(name) + " Return") << name << int(Qt::NoModifier);
    QTest::newRow(QByteArray(name) + " keypad Enter") << name << int(Qt::KeypadModifier);
  }
}

void MainWindowTest::enterPressesTheFocusedButton() {
  QFETCH(QString, button);
  QFETCH(int, modifiers);
  Window w;
  auto *b = w.get<QPushButton>(button.toLatin1());
  // Only the press is watched: the handlers (a modal box, quitting) stay out of it.
  QObject::disconnect(b, &QPushButton::clicked, w.form.get(), nullptr);
  QSignalSpy clicks(b, &QPushButton::clicked);
  b->setFocus(Qt::TabFocusReason);
  const Qt::Key key = modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
  QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("\r"));
  QApplication::sendEvent(b, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers),
                    QStringLiteral("\r"));
  QApplication::sendEvent(b, &release);
  QCOMPARE(clicks.size(), 1);
  QCOMPARE(w.focusName(), button);
  QVERIFY(w.desktop->messages.isEmpty());
}

void MainWindowTest::fieldContextMenu() {
  Window w;
  QLineEdit *f = w.field("VEdG");
  f->setFocus(Qt::MouseFocusReason);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), f->mapToGlobal(QPoint(3, 3)));
  QApplication::sendEvent(f, &event);
  QMenu *menu = nullptr;
  for (QWidget *top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("FieldMenu") && top->isVisible())
      menu = qobject_cast<QMenu *>(top);
  QVERIFY(menu);
  QStringList texts;
  for (QAction *a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  // Paste and Select All stay; no item names a key, since in a field Ctrl+V and
  // Ctrl+A are typed characters that get the error box.
  QVERIFY2(texts.contains(QStringLiteral("&Paste")), qPrintable(texts.join('|')));
  QVERIFY2(texts.contains(QStringLiteral("Select All")), qPrintable(texts.join('|')));
  for (const QString &t : texts)
    QVERIFY2(!t.contains('\t') && !t.contains(QLatin1String("Ctrl")), qPrintable(t));
  menu->close();
}

namespace {

// Where a picture differs from black.
QRect inkBounds(const QImage &image, QRect area) {
  QRect bounds;
  area &= image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

QImage rendered(QWidget *w, qreal scale) {
  QImage image(QSize(qCeil(w->width() * scale), qCeil(w->height() * scale)), QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::black);
  w->render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

} // namespace

void MainWindowTest::radioButtonsDrawnWhole_data() {
  QTest::addColumn<QString>("radio");
  QTest::addColumn<double>("scale");
  for (const double scale : {1.0, 1.25, 1.5, 2.0})
    for (const char *name : {"RadioButton1", "RadioButton2", "TOn", "AOff"})
      QTest::newRow(qPrintable(QStringLiteral("%1 x%2").arg(name).arg(scale))) << name << scale;
}

void MainWindowTest::radioButtonsDrawnWhole() {
  QFETCH(QString, radio);
  QFETCH(double, scale);
  Window w;
  auto *b = w.get<QRadioButton>(radio.toLatin1());
  QCOMPARE(b->height(), 9);
  const QImage plain = rendered(b, scale);

  // The indicator: a whole circle, as high as it is wide.
  const int d = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b);
  const QRect indicator = inkBounds(plain, QRect(0, 0, qCeil((d + 1) * scale), plain.height()));
  QVERIFY(!indicator.isEmpty());
  QVERIFY2(
      qAbs(indicator.width() - indicator.height()) <= 1,
      qPrintable(QStringLiteral("indicator %1x%2").arg(indicator.width()).arg(indicator.height())));
  QVERIFY(indicator.top() > 0 || indicator.bottom() < plain.height() - 1);

  // Nothing is cut: the style draws the same ink into a picture with room
  // all round as the button shows within its 9 pixels.
  QImage free(QSize(plain.width(), plain.height() * 3), QImage::Format_RGB32);
  free.setDevicePixelRatio(scale);
  free.fill(Qt::black);
  {
    QPainter p(&free);
    p.translate(0, plain.height() / scale); // whole device rows
    QStyleOptionButton option;
    option.initFrom(b);
    option.rect = b->rect();
    option.text = b->text();
    option.state |= b->isChecked() ? QStyle::State_On : QStyle::State_Off;
    b->style()->drawControl(QStyle::CE_RadioButton, &option, &p, b);
  }
  const QRect unclipped = inkBounds(free, free.rect()).translated(0, -plain.height());
  const QString drawn = QStringLiteral("ink rows %1..%2 of %3")
                            .arg(unclipped.top())
                            .arg(unclipped.bottom())
                            .arg(qFloor(9 * scale));
  QVERIFY2(unclipped.top() >= 0 && unclipped.bottom() < qFloor(9 * scale), qPrintable(drawn));
  const QRect caption =
      inkBounds(free, QRect(indicator.right() + 2, 0, free.width(), free.height()));
  QVERIFY2(caption.height() >= 7 * scale, qPrintable(drawn));

  // The focus mark shows on the black window: it lights up at least the
  // caption's width in a colour at 3:1 or more against black.
  b->setFocus(Qt::TabFocusReason);
  QVERIFY(b->hasFocus());
  const QImage focused = rendered(b, scale);
  int lit = 0;
  for (int x = 0; x < focused.width(); ++x)
    for (int y = 0; y < focused.height(); ++y)
      if (focused.pixel(x, y) != plain.pixel(x, y) && qGray(focused.pixel(x, y)) >= 0x60) {
        ++lit;
        break;
      }
  QVERIFY2(lit >= caption.width(), qPrintable(QStringLiteral("%1 columns lit").arg(lit)));
}

namespace {

// The lit stretches (grey 128 and up) of a line of pixels, each pair apart by
// at least one dark pixel (grey 64 or less): "ring dot ring" is three.
int litStretches(const QImage &image, QPoint from, QPoint step, int count) {
  int stretches = 0;
  bool lit = false, darkSince = true;
  for (int i = 0; i < count; ++i) {
    const int grey = qGray(image.pixel(from + step * i));
    if (grey >= 128 && !lit) {
      if (darkSince) ++stretches;
      lit = true;
      darkSince = false;
    } else if (grey < 128) {
      lit = false;
      if (grey <= 64) darkSince = true;
    }
  }
  return stretches;
}

} // namespace

void MainWindowTest::radioIndicatorShowsItsState_data() {
  QTest::addColumn<QString>("radio");
  QTest::addColumn<QString>("partner");
  QTest::addColumn<bool>("checked");
  QTest::addColumn<double>("scale");
  const char *const pairs[][2] = {
      {"RadioButton1", "RadioButton2"}, {"TOn", "TOff"}, {"AOn", "AOff"}};
  for (const double scale : {1.0, 1.25, 1.5, 2.0})
    for (const auto &[one, other] : pairs)
      for (const bool checked : {true, false}) {
        QTest::newRow(qPrintable(
            QStringLiteral("%1 %2 x%3").arg(one, checked ? "checked" : "unchecked").arg(scale)))
            << one << other << checked << scale;
        QTest::newRow(qPrintable(
            QStringLiteral("%1 %2 x%3").arg(other, checked ? "checked" : "unchecked").arg(scale)))
            << other << one << checked << scale;
      }
}

// On the black window a checked radio button shows a ring with a dot in it,
// an unchecked one an empty ring, across the middle row and column alike.
void MainWindowTest::radioIndicatorShowsItsState() {
  QFETCH(QString, radio);
  QFETCH(QString, partner);
  QFETCH(bool, checked);
  QFETCH(double, scale);
  Window w;
  auto *b = w.get<QRadioButton>(radio.toLatin1());
  (checked ? b : w.get<QRadioButton>(partner.toLatin1()))->setChecked(true);
  QCOMPARE(b->isChecked(), checked);
  const QImage image = rendered(b, scale);

  const int d = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b);
  const QRect indicator = inkBounds(image, QRect(0, 0, qFloor(d * scale), image.height()));
  QVERIFY(indicator.width() >= 5);
  const QPoint middle = indicator.center();
  const int across = litStretches(image, {indicator.left(), middle.y()}, {1, 0}, indicator.width());
  const int down = litStretches(image, {middle.x(), indicator.top()}, {0, 1}, indicator.height());
  const int centre = qGray(image.pixel(middle));
  const QString seen = QStringLiteral("%1 stretches across, %2 down, centre grey %3 in %4x%5")
                           .arg(across)
                           .arg(down)
                           .arg(centre)
                           .arg(indicator.width())
                           .arg(indicator.height());
  QVERIFY2(across == (checked ? 3 : 2) && down == across, qPrintable(seen));
  QVERIFY2(checked ? centre >= 192 : centre <= 64, qPrintable(seen));
}

namespace {

// How a one-line text sits in its control: the columns inside the frame on
// the middle row (from the centre outwards, as far as the colour found there
// goes) and the first and last column the text changes.
struct TextPlace {
  int insideLeft = -1, insideRight = -1, inkLeft = -1, inkRight = -1;
  bool clear() const { return inkLeft > insideLeft && inkRight < insideRight; }
  QString describe() const {
    return QStringLiteral("ink %1..%2, inside %3..%4")
        .arg(inkLeft)
        .arg(inkRight)
        .arg(insideLeft)
        .arg(insideRight);
  }
};

TextPlace placeOfText(const QImage &without, const QImage &with) {
  TextPlace p;
  const int middle = without.height() / 2, centre = without.width() / 2;
  const QRgb inside = without.pixel(centre, middle);
  p.insideLeft = centre;
  while (p.insideLeft > 0 && without.pixel(p.insideLeft - 1, middle) == inside)
    --p.insideLeft;
  p.insideRight = centre;
  while (p.insideRight < without.width() - 1 && without.pixel(p.insideRight + 1, middle) == inside)
    ++p.insideRight;
  for (int x = 0; x < with.width(); ++x)
    for (int y = 0; y < with.height(); ++y)
      if (with.pixel(x, y) != without.pixel(x, y)) {
        if (p.inkLeft < 0) p.inkLeft = x;
        p.inkRight = x;
        break;
      }
  return p;
}

} // namespace

void MainWindowTest::valuesClearOfTheFieldBorder_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<double>("scale");
  for (const double scale : {1.0, 1.25, 1.5, 2.0})
    for (const char *value : {"255", "888", "100", "0"})
      QTest::newRow(qPrintable(QStringLiteral("%1 x%2").arg(value).arg(scale))) << value << scale;
}

// A value's ink leaves at least one clear column inside the frame on either
// side: whole, neither scrolled against the frame nor cut by it.
void MainWindowTest::valuesClearOfTheFieldBorder() {
  QFETCH(QString, value);
  QFETCH(double, scale);
  Window w;
  QLineEdit *f = w.field("BEdG");
  QVERIFY(!f->hasFocus());
  f->clear();
  const QImage empty = rendered(f, scale);
  f->setText(value);
  const TextPlace place = placeOfText(empty, rendered(f, scale));
  QVERIFY2(place.clear(), qPrintable(place.describe()));
}

void MainWindowTest::captionsClearOfTheButtonFrame_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<double>("scale");
  const char *const buttons[][2] = {{"Button2", "Send"},
                                    {"ButtonIMG", "Load Picture"},
                                    {"ButtonTXT", "Text OFF"},
                                    {"ButtonTXT", "Text ON"},
                                    {"ButtonVer", "Version"}};
  for (const double scale : {1.0, 1.25, 1.5, 2.0})
    for (const auto &[button, caption] : buttons)
      QTest::newRow(qPrintable(QStringLiteral("%1 x%2").arg(caption).arg(scale)))
          << button << caption << scale;
}

void MainWindowTest::captionsClearOfTheButtonFrame() {
  QFETCH(QString, button);
  QFETCH(QString, caption);
  QFETCH(double, scale);
  Window w;
  auto *b = w.get<QPushButton>(button.toLatin1());
  b->setText(QString());
  const QImage bare = rendered(b, scale);
  b->setText(caption);
  const TextPlace place = placeOfText(bare, rendered(b, scale));
  QVERIFY2(place.clear(), qPrintable(place.describe()));
}

void MainWindowTest::colourChooserOnWayland_data() {
  QTest::addColumn<QString>("platform");
  QTest::addColumn<bool>("pickerShown");
  QTest::newRow("wayland") << "wayland" << false;
  QTest::newRow("wayland-egl") << "wayland-egl" << false;
  QTest::newRow("xcb") << "xcb" << true;
  QTest::newRow("windows") << "windows" << true;
}

void MainWindowTest::colourChooserOnWayland() {
  QFETCH(QString, platform);
  QFETCH(bool, pickerShown);
  QColorDialog chooser;
  chooser.setOptions(QColorDialog::DontUseNativeDialog);
  tintwell::fitColourChooserToPlatform(chooser, platform);
  auto *picker = chooser.findChild<QPushButton *>(QStringLiteral("PickScreenColour"));
  QVERIFY(picker);
  QCOMPARE(!picker->isHidden(), pickerShown);
}

void MainWindowTest::versionBox_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void MainWindowTest::versionBox() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  Window w;
  QPointer<TForm1> seen;
  QWidget *focusAtOpen = nullptr;
  bool wasOwned = false, wasModal = false, escapeKeptItOpen = false, enterClosedIt = false;
  QTimer::singleShot(0, [&] {
    seen = qobject_cast<TForm1 *>(QApplication::activeModalWidget());
    if (!seen) return;
    if (!QTest::qWaitForWindowActive(seen)) qWarning("version box did not become active");
    focusAtOpen = seen->focusWidget();
    wasOwned = seen->parent() == w.form.get() && w.form->Form1 == seen;
    wasModal = seen->isModal();
    QTest::keyClick(seen, Qt::Key_Escape);
    escapeKeptItOpen = seen->isVisible();
    QTest::keyClick(seen->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    enterClosedIt = !seen->isVisible();
    if (seen->isVisible()) seen->done(0); // never leave the test hanging
  });
  QTest::mouseClick(w.form->ButtonVer, Qt::LeftButton);
  QVERIFY(seen);
  QVERIFY(wasOwned);
  QVERIFY(wasModal);
  QCOMPARE(focusAtOpen, seen->Button1);
  QVERIFY(escapeKeptItOpen);
  QVERIFY(enterClosedIt);
  QCOMPARE(seen->windowTitle(), QStringLiteral("Version情報"));
  QCOMPARE(seen->size(), QSize(309, 184));
  QCOMPARE(seen->Panel1->text(), QStringLiteral("Tintwell"));
  QCOMPARE(seen->Label1->text(), QStringLiteral("Version ") + QLatin1String(tintwell::kVersion));
  // Placed at 113, 62, 82 wide; it may grow to fit its text, about its centre.
  QCOMPARE(seen->Label1->y(), 62);
  QVERIFY(qAbs(seen->Label1->geometry().center().x() - QRect(113, 62, 82, 16).center().x()) <= 1);
  for (QLabel *l : {seen->Label1, seen->Label2, seen->Label3, seen->Label4})
    QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
  QCOMPARE(seen->Button1->geometry(), QRect(118, 152, 73, 25));
  QCOMPARE(seen->Image1->geometry(), QRect(2, 2, 80, 40));
  QCOMPARE(seen->Image1->pixmap().size(), QSize(500, 250));
  QCOMPARE(w.form->Form1, nullptr);
  // Released once the events in progress are handled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!seen);
}

void MainWindowTest::versionBoxIsFreshEachTime() {
  Window w;
  QList<QPointer<TForm1>> boxes;
  for (int i = 0; i < 2; ++i) {
    QTimer::singleShot(0, [&] {
      auto *box = qobject_cast<TForm1 *>(QApplication::activeModalWidget());
      boxes << box;
      if (box) box->Button1->click();
    });
    w.form->ButtonVerClick(w.form->ButtonVer);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QCOMPARE(boxes.size(), 2);
  QVERIFY(!boxes[0] && !boxes[1]);
}

void MainWindowTest::exitCommitsAndEndsTheLoop() {
  Window w;
  QTest::keyClicks(w.field("BEdR"), "12");
  QTimer::singleShot(0, [&] { QTest::mouseClick(w.form->BitBtnEXT, Qt::LeftButton); });
  // A watchdog, should Exit fail to end the loop.
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
  QCOMPARE(QCoreApplication::exec(), 0);
  QCOMPARE(w.slider("BScR")->value(), 12);
}

void MainWindowTest::messageBoxesKeepSentencesWhole_data() {
  QTest::addColumn<QString>("caption");
  for (const char *caption : {"Input Error", "Not a Number", "Load Picture", "Clipboard Error"})
    QTest::newRow(caption) << QString::fromLatin1(caption);
}

void MainWindowTest::messageBoxesKeepSentencesWhole() {
  QFETCH(QString, caption);
  Window w;
  QStringList broken;
  QSize boxSize;
  w.desktop->whileBoxShows = [&](QMessageBox &box) {
    boxSize = box.size();
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
      broken << QStringLiteral("no text label");
      return;
    }
    const QFontMetrics metrics(label->font());
    for (const QString &line : box.text().split(u'\n'))
      if (metrics.horizontalAdvance(line) > label->contentsRect().width())
        broken << QStringLiteral("%1 px in %2: %3")
                      .arg(metrics.horizontalAdvance(line))
                      .arg(label->contentsRect().width())
                      .arg(line);
  };
  QTemporaryDir dir;
  if (caption == "Input Error") {
    QTest::keyClick(w.field("BEdR"), Qt::Key_X);
  } else if (caption == "Not a Number") {
    w.field("BEdR")->setText("<b>12a</b>");
    QTest::keyClick(w.field("BEdR"), Qt::Key_Tab);
  } else if (caption == "Load Picture") {
    QFile bad(dir.filePath("a picture from the holidays by the lake, <b>2024.jpg"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("\xFF\xD8\xFF not really a JPEG");
    bad.close();
    QVERIFY(w.loadPicture(bad.fileName()));
  } else {
    w.desktop->clipboardBroken = true;
    QTest::mouseClick(w.form->Button2, Qt::LeftButton);
  }
  QCOMPARE(w.desktop->messages.size(), 1);
  QCOMPARE(w.desktop->messages[0].caption, caption);
  QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
  QVERIFY(boxSize.isValid());
  QVERIFY(boxSize.width() <= w.form->screen()->availableGeometry().width());
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
