// Undo and Redo in the main window: what one step is (a drag, a run of wheel
// turns, a committed field, a chooser OK, a loaded or removed picture), the
// keys in a field holding typed text, the names in the preview's menu, and
// the Contrast window's keys. Controls are driven by name; the page is read
// from the model.
#include "ContrastWindow.h"
#include "Output.h"
#include "PageFace.h"
#include "Widgets.h"
#include "WindowFixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

using namespace tintwell;

namespace {

const char *const kInitial = "255 255 255 0 0 0 255 0 0 0 255 0 0 0 255";

// The fifteen channels of the page, space-separated, in canonical order.
QString pageValues(const Window &w) {
  QStringList v;
  for (std::size_t i = 0; i < kChannelCount; ++i)
    v << QString::number(w.form->model().page().colours.channel(i));
  return v.join(' ');
}

QString undoName(const Window &w) {
  const std::string_view n = w.form->model().undoName();
  return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
}

// Presses the slider's handle, moves it through `xs` (in the slider's pixels)
// and releases it, as a mouse drag does.
void drag(QScrollBar *s, const QList<int> &xs) {
  const int y = s->height() / 2;
  QStyleOptionSlider opt;
  opt.initFrom(s);
  opt.orientation = Qt::Horizontal;
  opt.state |= QStyle::State_Horizontal;
  opt.minimum = s->minimum();
  opt.maximum = s->maximum();
  opt.sliderPosition = opt.sliderValue = s->value();
  opt.singleStep = s->singleStep();
  opt.pageStep = s->pageStep();
  const QRect handle =
      s->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, s);
  const int at = handle.center().x();
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(at, y));
  for (const int x : xs) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), s->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
  }
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(xs.isEmpty() ? at : xs.last(), y));
}

// Turns the wheel over the slider; a negative count turns it down, which moves
// the value up.
void wheel(QScrollBar *s, int notches) {
  const QPointF at(s->width() / 2.0, s->height() / 2.0);
  for (int i = 0; i < std::abs(notches); ++i) {
    QWheelEvent e(at, s->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &e);
  }
}

// Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y on the focused control, as the keyboard sends them.
void historyKey(const QString &which) {
  QWidget *target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (which == "undo")
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
  else if (which == "redo")
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  else
    QTest::keyClick(target, Qt::Key_Y, Qt::ControlModifier);
}

void runStep(Window &w, const QString &step) {
  const QString verb = step.section(' ', 0, 0), arg = step.section(' ', 1);
  if (verb == "select") {
    w.get(arg.toLatin1())->setFocus(Qt::TabFocusReason);
  } else if (verb == "type") {
    QTest::keyClicks(QApplication::focusWidget(), arg);
  } else if (verb == "key") {
    QTest::keyClick(QApplication::focusWidget(), arg == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
  } else if (verb == "drag") { // drag BScR 60 40 20
    QList<int> xs;
    for (const QString &x : arg.section(' ', 1).split(' '))
      xs << x.toInt();
    drag(w.slider(arg.section(' ', 0, 0).toLatin1()), xs);
  } else if (verb == "wheel") { // wheel BScR -3
    wheel(w.slider(arg.section(' ', 0, 0).toLatin1()), arg.section(' ', 1).toInt());
  } else if (verb == "pause") {
    QTest::qWait(700);         // longer than the pause that ends a run of wheel turns
  } else if (verb == "pick") { // pick ColorPicButtonLink 00FF00
    w.desktop->colourAnswer = QColor(QLatin1Char('#') + arg.section(' ', 1));
    QTest::mouseClick(w.get<QAbstractButton>(arg.section(' ', 0, 0).toLatin1()), Qt::LeftButton);
  } else if (verb == "click") {
    QTest::mouseClick(w.get<QAbstractButton>(arg.toLatin1()), Qt::LeftButton);
  } else if (verb == "undo" || verb == "redo" || verb == "ctrl+y") {
    historyKey(verb);
  } else {
    QFAIL(qPrintable("unknown step " + step));
  }
}

QImage stripes() {
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  for (int x = 0; x < 30; x += 2)
    for (int y = 0; y < 20; ++y)
      picture.setPixel(x, y, qRgb(200, 30, 30));
  return picture;
}

} // namespace

class HistoryTest : public QObject {
  Q_OBJECT
private slots:
  void steps_data();
  void steps();
  void undoInAFieldTakesBackTheTypingFirst();
  void stepNamesInThePreviewMenu();
  void cancelledLoadPictureComesBack();
  void contrastWindowKeys();
  void uncommittedTextGivesWayToUndo();
};

void HistoryTest::steps_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("values"); // the page's fifteen channels afterwards
  QTest::addColumn<int>("undoable");   // steps that Undo can take back
  QTest::addColumn<QString>("name");   // the one it takes back first

  const QString initial = QString::fromLatin1(kInitial);
  QTest::newRow("a drag is one step")
      << QStringList{"drag BScR 200 150 100 60"} << "" << 1 << "Back colour";
  QTest::newRow("a drag undone") << QStringList{"drag BScR 200 150 100 60", "undo"} << initial << 0
                                 << "";
  QTest::newRow("two drags, one undone")
      << QStringList{"drag LScG 100", "drag TScB 120", "undo"} << "" << 1 << "Link colour";
  QTest::newRow("a run of wheel turns is one step")
      << QStringList{"wheel VScR -5", "undo"} << initial << 0 << "";
  QTest::newRow("a pause ends the run")
      << QStringList{"wheel VScR -5", "pause", "wheel VScR -2", "undo"}
      << "255 255 255 0 0 0 255 0 0 5 255 0 0 0 255" << 1 << "VLink colour";
  QTest::newRow("another slider ends the run")
      << QStringList{"wheel VScR -5", "wheel VScB -3", "undo"}
      << "255 255 255 0 0 0 255 0 0 5 255 0 0 0 255" << 1 << "VLink colour";
  QTest::newRow("a committed field")
      << QStringList{"select TEdR", "type 007", "key Enter"}
      << "255 255 255 7 0 0 255 0 0 0 255 0 0 0 255" << 1 << "Text colour";
  QTest::newRow("a committed field undone from the next field")
      << QStringList{"select TEdR", "type 007", "key Enter", "undo"} << initial << 0 << "";
  QTest::newRow("a field left unedited is no step")
      << QStringList{"select BEdR", "key Tab", "key Tab"} << initial << 0 << "";
  QTest::newRow("a chooser OK") << QStringList{"pick ColorPicButtonLink 00FF00"}
                                << "255 255 255 0 0 0 0 255 0 0 255 0 0 0 255" << 1
                                << "Link colour";
  QTest::newRow("a chooser OK undone and redone")
      << QStringList{"pick ColorPicButtonLink 00FF00", "undo", "redo"}
      << "255 255 255 0 0 0 0 255 0 0 255 0 0 0 255" << 1 << "Link colour";
  QTest::newRow("Ctrl+Y redoes too")
      << QStringList{"pick ColorPicButtonBack 102030", "undo", "ctrl+y"}
      << "16 32 48 0 0 0 255 0 0 0 255 0 0 0 255" << 1 << "Back colour";
  QTest::newRow("a new step ends redo")
      << QStringList{"pick ColorPicButtonBack 102030", "undo", "pick ColorPicButtonText 404040",
                     "redo"}
      << "255 255 255 64 64 64 255 0 0 0 255 0 0 0 255" << 1 << "Text colour";
  QTest::newRow("a word off and the words button")
      << QStringList{"click LOff", "click ButtonTXT", "undo"} << initial << 1 << "Link OFF";
  QTest::newRow("the mode") << QStringList{"click RadioButton2"} << initial << 1 << "Style";
}

void HistoryTest::steps() {
  QFETCH(QStringList, steps);
  QFETCH(QString, values);
  QFETCH(int, undoable);
  QFETCH(QString, name);

  Window w;
  for (const QString &step : steps)
    runStep(w, step);

  if (!values.isEmpty()) QCOMPARE(pageValues(w), values);
  int count = 0;
  for (PageModel probe = w.form->model(); probe.canUndo(); probe.undo())
    ++count;
  QCOMPARE(count, undoable);
  QCOMPARE(undoName(w), name);
  // The controls show the page: sliders, fields, preview and tag.
  QCOMPARE(w.sliderValues(), pageValues(w));
  for (std::size_t i = 0; i < kChannelCount; ++i)
    QCOMPARE(w.form->fields[i]->text(), QString::number(w.form->sliders[i]->value()));
  const Palette &p = w.form->model().page().colours;
  QCOMPARE(w.form->Panel->palette().color(QPalette::Window),
           QColor(p[Slot::Back].r, p[Slot::Back].g, p[Slot::Back].b));
  if (w.form->model().recalculated())
    QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(bodyTag(p)));
  // Undo and Redo are commands: the fields never judged them as typed keys.
  QVERIFY(w.desktop->messages.isEmpty());
}

void HistoryTest::undoInAFieldTakesBackTheTypingFirst() {
  Window w;
  runStep(w, "pick ColorPicButtonLink 00FF00");
  QLineEdit *f = w.field("BEdG");
  f->setFocus(Qt::TabFocusReason);
  f->selectAll();
  QTest::keyClicks(f, "12");
  QCOMPARE(f->text(), QStringLiteral("12"));

  // The field's own typing first ...
  historyKey("undo");
  QCOMPARE(f->text(), QStringLiteral("255"));
  QCOMPARE(pageValues(w), QStringLiteral("255 255 255 0 0 0 0 255 0 0 255 0 0 0 255"));
  // ... then the page's steps.
  historyKey("undo");
  QCOMPARE(pageValues(w), QString::fromLatin1(kInitial));
  QCOMPARE(f->text(), QStringLiteral("255"));
  QCOMPARE(w.focusName(), QStringLiteral("BEdG"));
  historyKey("redo");
  QCOMPARE(pageValues(w), QStringLiteral("255 255 255 0 0 0 0 255 0 0 255 0 0 0 255"));

  // Other control keys are still typed characters that the field refuses.
  QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(w.desktop->messages.size(), 1);
  QCOMPARE(w.desktop->messages.first().caption, QStringLiteral("Input Error"));
}

void HistoryTest::uncommittedTextGivesWayToUndo() {
  // Undo from elsewhere (the Contrast window, the preview's menu) while a field
  // holds typed text: the field shows the page again, as after a slider change.
  Window w;
  runStep(w, "pick ColorPicButtonText 808080");
  QLineEdit *f = w.field("LEdR");
  f->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(f, "9");
  w.form->UndoAction->trigger();
  QCOMPARE(f->text(), QStringLiteral("255"));
  QCOMPARE(pageValues(w), QString::fromLatin1(kInitial));
}

void HistoryTest::stepNamesInThePreviewMenu() {
  Window w;
  QCOMPARE(w.form->UndoAction->text(), QStringLiteral("Undo"));
  QVERIFY(!w.form->UndoAction->isEnabled());
  QVERIFY(!w.form->RedoAction->isEnabled());

  runStep(w, "pick ColorPicButtonLink 00FF00");
  QCOMPARE(w.form->UndoAction->text(), QStringLiteral("Undo Link colour"));
  QVERIFY(w.form->UndoAction->isEnabled());
  w.form->UndoAction->trigger();
  QCOMPARE(w.form->RedoAction->text(), QStringLiteral("Redo Link colour"));
  QCOMPARE(w.form->UndoAction->text(), QStringLiteral("Undo"));

  // The preview's menu offers them with those names.
  QStringList offered;
  QTimer::singleShot(0, [&offered] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction *a : menu->actions())
      if (a->isEnabled()) offered << a->text();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          w.form->Panel->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w.form->Panel, &event);
  QVERIFY2(offered.contains(QStringLiteral("Redo Link colour")), qPrintable(offered.join('|')));
  QVERIFY(!offered.contains(QStringLiteral("Undo")));
}

void HistoryTest::cancelledLoadPictureComesBack() {
  QTemporaryDir dir;
  const QString path = dir.filePath("stripes.png");
  QVERIFY(stripes().save(path));
  const QString other = dir.filePath("other.png");
  QImage plain(40, 10, QImage::Format_RGB32);
  plain.fill(Qt::yellow);
  QVERIFY(plain.save(other));

  Window w;
  QVERIFY(w.loadPicture(path));
  const QImage first = w.form->Image->picture();
  QVERIFY(!first.isNull());
  QCOMPARE(w.form->Image->size(), QSize(30, 20));

  // Cancelled: the picture goes, as one step.
  QVERIFY(w.loadPicture(std::nullopt));
  QVERIFY(!w.form->Image->hasPicture());
  QCOMPARE(undoName(w), QStringLiteral("Load Picture"));

  // Undo brings it back at once, without loading it again.
  QSignalSpy loads(w.form.get(), &TMainForm::pictureLoadFinished);
  historyKey("undo");
  QVERIFY(!w.form->isLoadingPicture());
  QCOMPARE(loads.size(), 0);
  QVERIFY(w.form->Image->hasPicture());
  QCOMPARE(w.form->Image->picture(), first);
  QCOMPARE(w.form->Image->size(), QSize(30, 20));

  // Replaced by another: one step takes back both the removal and the load.
  QVERIFY(w.loadPicture(other));
  QCOMPARE(w.form->Image->size(), QSize(40, 10));
  historyKey("undo");
  QCOMPARE(w.form->Image->picture(), first);
  QCOMPARE(w.form->Image->size(), QSize(30, 20));
  historyKey("redo");
  QCOMPARE(w.form->Image->size(), QSize(40, 10));
  // The Contrast window's picture rows follow.
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  QVERIFY(!c->pictureNote->isVisible());
  w.form->UndoAction->trigger();
  w.form->UndoAction->trigger(); // before the first load: no picture
  QVERIFY(!w.form->Image->hasPicture());
  QVERIFY(c->pictureNote->isVisible());
}

void HistoryTest::contrastWindowKeys() {
  Window w;
  ContrastWindow *c = ContrastWindow::open(w.form->face(), *w.form);
  QVERIFY(QTest::qWaitForWindowActive(c));
  runStep(w, "pick ColorPicButtonText 999999");
  QTest::mouseClick(c->backRows[0].fix, Qt::LeftButton);
  QCOMPARE(undoName(w), QStringLiteral("Fix"));
  const QString fixed = pageValues(w);

  QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(pageValues(w), QStringLiteral("255 255 255 153 153 153 255 0 0 0 255 0 0 0 255"));
  QTest::keyClick(c, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(pageValues(w), fixed);
  QCOMPARE(w.sliderValues(), fixed);
}

QTEST_MAIN(HistoryTest)
#include "history_test.moc"
