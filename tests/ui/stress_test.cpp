// The main window under a long run of random use: key presses into whatever has the focus,
// clicks, double-clicks, slider drags, Send, the colour chooser, Load Picture and the version
// box, with the dialogs answered by the scripted desktop. After every event the window is still
// there; at every moment a recalculation completes, sliders, fields, preview and tag agree.
//
// Reproducible: TINTWELL_STRESS_SEED picks the run (printed on failure),
// TINTWELL_STRESS_EVENTS how many events it has.
#include "Fixtures.h"
#include "Output.h"
#include "PageFace.h"
#include "Widgets.h"
#include "WindowFixture.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <deque>

namespace {

using tintwell::Palette;
using tintwell::Slot;

// The fallback serves for a variable that is unset or not a number. A 0 that is really set counts
// as 0.
int envInt(const char *name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok ? v : fallback;
}

// The one form a field may have after a recalculation: "0" and "255" pass, while "007", "+12" and
// "256" do not. Comparing with '0' and '9' instead of asking for any digit also turns away the
// full-width digits that keyPress pastes.
bool plainDecimal(const QString &t) {
  if (t.isEmpty() || t.size() > 3 || (t.size() > 1 && t[0] == u'0')) return false;
  for (QChar c : t)
    if (c < u'0' || c > u'9') return false;
  // At most three ASCII digits are left here, so the conversion can neither fail nor overflow.
  return t.toInt() <= 255;
}

QColor colourOf(const Palette &p, Slot s) {
  const tintwell::Rgb c = p[s];
  return QColor(c.r, c.g, c.b);
}

// What is wrong with the window at the moment a recalculation completes; empty when nothing is.
QString violation(const TMainForm &f, const Palette &announced) {
  // Rebuilt from the sliders alone and then used as the measure for everything else: the announced
  // colours, the preview and the tag. The first disagreement found is the one returned.
  Palette sliders;
  for (std::size_t i = 0; i < tintwell::kChannelCount; ++i) {
    const QString text = f.fields[i]->text();
    const int value = f.sliders[i]->value();
    if (!plainDecimal(text))
      return QStringLiteral("%1 holds \"%2\"").arg(f.fields[i]->objectName(), text);
    if (text.toInt() != value)
      return QStringLiteral("%1 holds %2 but its slider is at %3")
          .arg(f.fields[i]->objectName(), text)
          .arg(value);
    // The text was found to be a number from 0 to 255 and equal to the value, so the cast loses
    // nothing.
    sliders.setChannel(i, static_cast<std::uint8_t>(value));
  }
  if (!(announced == sliders)) return QStringLiteral("the announced colours differ from sliders");
  if (f.Panel->palette().color(QPalette::Window) != colourOf(sliders, Slot::Back))
    return QStringLiteral("the preview's background is not the Back colour");
  const std::pair<QLabel *, Slot> words[] = {{f.LabelT, Slot::Text},
                                             {f.LabelL, Slot::Link},
                                             {f.LabelV, Slot::VLink},
                                             {f.LabelA, Slot::ALink}};
  for (const auto &[label, slot] : words)
    if (label->palette().color(QPalette::WindowText) != colourOf(sliders, slot))
      return QStringLiteral("%1 is not in its slot's colour").arg(label->objectName());
  const QString tag = QString::fromLatin1(tintwell::bodyTag(sliders));
  // The length is tested apart from the text, because a slip in bodyTag would change both sides of
  // the first comparison alike but not the 86.
  if (f.EditHTML->text() != tag || tag.size() != 86)
    return QStringLiteral("EditHTML holds \"%1\", not \"%2\"").arg(f.EditHTML->text(), tag);
  return {};
}

} // namespace

// The private helpers each carry out one random event through w and note it before it acts, so
// that the event which breaks the window is in the report.
class StressTest : public QObject {
  Q_OBJECT
private slots:
  void randomUse();

private:
  void keyPress();
  void mouseAction();
  void dragSlider();
  void pickColour();
  void versionBox();

  // Every random choice in the run is drawn from here, so one seed gives one sequence of events. A
  // draw added or removed anywhere changes everything after it, and old seeds then stand for other
  // runs.
  QRandomGenerator rng;
  // Points at randomUse's local window and is set before the first event; the helpers use it
  // unchecked.
  Window *w = nullptr;
  std::deque<QString> recent; // the last events, for the failure report
  QStringList pictures;

  // From 0 to n - 1, so n has to be above 0.
  int pick(int n) { return static_cast<int>(rng.bounded(n)); }
  void note(const QString &event) {
    recent.push_back(event);
    if (recent.size() > 12) recent.pop_front();
  }
};

void StressTest::keyPress() {
  // Nothing may have the focus, after a click on a bare part of the window for example; the key
  // then goes to the window itself.
  QWidget *target = QApplication::focusWidget();
  if (!target) target = w->form.get();
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  };
  static const Key others[] = {
      {Qt::Key_Return, {}},
      {Qt::Key_Enter, Qt::KeypadModifier},
      {Qt::Key_Tab, {}},
      {Qt::Key_Backtab, Qt::ShiftModifier},
      {Qt::Key_Backspace, {}},
      {Qt::Key_Delete, {}},
      {Qt::Key_Escape, {}},
      {Qt::Key_Left, {}},
      {Qt::Key_Right, {}},
      {Qt::Key_Home, {}},
      {Qt::Key_End, Qt::ShiftModifier},
      {Qt::Key_Space, {}},
      {Qt::Key_V, Qt::ControlModifier},
      {Qt::Key_A, Qt::ControlModifier},
      {Qt::Key_Z, Qt::ControlModifier},
      {Qt::Key_Insert, Qt::ShiftModifier},
      {Qt::Key_Minus, {}},
      {Qt::Key_Plus, {}},
  };
  // Half the keys are digits, a tenth letters, and the remaining four tenths come from the table
  // of editing and navigation keys.
  const int roll = pick(100);
  if (roll < 50) { // a digit, the common case
    const char digit = char('0' + pick(10));
    note(QStringLiteral("key %1 into %2").arg(QChar::fromLatin1(digit), target->objectName()));
    QTest::keyClick(target, digit);
  } else if (roll < 60) { // a letter
    const char letter = char((pick(2) ? 'a' : 'A') + pick(26));
    note(QStringLiteral("key %1 into %2").arg(QChar::fromLatin1(letter), target->objectName()));
    QTest::keyClick(target, letter);
  } else {
    const Key &k = others[pick(int(std::size(others)))];
    if (target == w->form->BitBtnEXT && k.key == Qt::Key_Space) return; // Exit: not in this run
    // Ctrl+V and Shift+Insert both paste. The clipboard is filled just before, so what is pasted
    // follows from the seed and not from what was there earlier.
    if (k.key == Qt::Key_V || k.key == Qt::Key_Insert) {
      // Something to paste: numbers in every form a paste can bring, and junk.
      static const char *const clips[] = {"12",   "007", " 42",         "+12", "-5",  "$FF",
                                          "0x1F", "300", "99999999999", "1 2", "abc", "",
                                          "１２", "\t7", "0x",          "$"};
      QGuiApplication::clipboard()->setText(QString::fromUtf8(clips[pick(int(std::size(clips)))]));
    }
    note(QStringLiteral("key %1/%2 into %3")
             .arg(QKeySequence(k.key).toString())
             .arg(int(k.mods))
             .arg(target->objectName()));
    QTest::keyClick(target, k.key, k.mods);
  }
}

// The last step lands exactly on the target, whatever the integer division drops on the way: from
// 10 to 100 in 4 steps the slider passes 32, 55 and 77 and ends at 100.
void StressTest::dragSlider() {
  QScrollBar *s = w->form->sliders[std::size_t(pick(15))];
  const int to = pick(256);
  note(QStringLiteral("drag %1 to %2").arg(s->objectName()).arg(to));
  // While the slider is down its moves are announced as a user's drag; without this they would
  // look like changes made by the program.
  s->setSliderDown(true);
  const int from = s->sliderPosition();
  const int steps = 1 + pick(6);
  for (int i = 1; i <= steps; ++i)
    s->setSliderPosition(from + (to - from) * i / steps);
  s->setSliderDown(false);
}

// A quarter of the calls paste a colour through a menu action. The others open the chooser, whose
// answer has to be laid ready first because it is asked for during the click.
void StressTest::pickColour() {
  FakeDesktop &d = *w->desktop;
  if (pick(4) == 0) { // Paste colour instead of the chooser: colours in every form, and junk
    static const char *const clips[] = {"#0C2238",
                                        "#fff",
                                        " teal\n",
                                        "rgb(256 -1 50%)",
                                        "rgb(10%, 20%, 30%)",
                                        "rgba(1, 2, 3, 0.5)",
                                        "#12345",
                                        "hsl(0 0% 0%)",
                                        "",
                                        "<b>red</b>",
                                        "rgb(1e999, 0, 0)"};
    const char *clip = clips[pick(int(std::size(clips)))];
    QGuiApplication::clipboard()->setText(QString::fromUtf8(clip));
    QAction *paste = w->form->pasteColourActions[std::size_t(pick(5))];
    note(QStringLiteral("%1, clipboard \"%2\"").arg(paste->objectName(), clip));
    paste->trigger();
    return;
  }
  // An empty answer stands for Cancel, again a quarter of the cases.
  if (pick(4) == 0)
    d.colourAnswer.reset();
  else
    d.colourAnswer = QColor(pick(256), pick(256), pick(256));
  static const char *const targets[] = {"ColorPicButtonBack",
                                        "ColorPicButtonText",
                                        "ColorPicButtonLink",
                                        "ColorPicButtonVLink",
                                        "ColorPicButtonALink",
                                        "Panel",
                                        "LabelT",
                                        "LabelL",
                                        "LabelV",
                                        "LabelA",
                                        "Image"};
  QWidget *t = w->get(targets[pick(int(std::size(targets)))]);
  const QString answer = d.colourAnswer ? d.colourAnswer->name() : QStringLiteral("cancel");
  // The gesture depends on the target: the colour buttons are clicked once, the preview and its
  // words are double-clicked.
  if (qobject_cast<QToolButton *>(t)) {
    note(QStringLiteral("click %1, choose %2").arg(t->objectName(), answer));
    QTest::mouseClick(t, Qt::LeftButton);
  } else {
    note(QStringLiteral("double-click %1, choose %2").arg(t->objectName(), answer));
    QTest::mouseDClick(t, Qt::LeftButton);
  }
}

// The loop in randomUse fails on a modal window still open after an event, so the box has to be
// gone when this click returns. The closer timer sees to that from within the box's own event
// loop.
void StressTest::versionBox() {
  note(QStringLiteral("Version, then close the box"));
  QTest::mouseClick(w->form->ButtonVer, Qt::LeftButton);
}

// Out of 100: 30 clicks into fields, 15 on sliders, 10 for Send or Copy as, 15 on radio and ON/OFF
// buttons, 10 for Load Picture, 2 for Version and 18 anywhere on the window.
void StressTest::mouseAction() {
  const int roll = pick(100);
  if (roll < 30) { // into a field, at a random place
    QLineEdit *f = w->form->fields[std::size_t(pick(15))];
    note(QStringLiteral("click into %1").arg(f->objectName()));
    QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(pick(f->width()), pick(f->height())));
  } else if (roll < 45) { // on a slider's arrows or track
    QScrollBar *s = w->form->sliders[std::size_t(pick(15))];
    const QPoint at(pick(s->width()), pick(s->height()));
    note(QStringLiteral("click %1 at %2").arg(s->objectName()).arg(at.x()));
    QTest::mouseClick(s, Qt::LeftButton, {}, at);
  } else if (roll < 55) {
    FakeDesktop &d = *w->desktop;
    // Set anew on each pass through here, so a broken clipboard lasts until the next Send or Copy
    // as, about one time in ten.
    d.clipboardBroken = pick(10) == 0;
    const QString broken = d.clipboardBroken ? " (clipboard broken)" : "";
    if (pick(4) == 0) { // Copy as
      const QList<QAction *> items = w->form->CopyAsMenu->actions();
      QAction *item = items[pick(int(items.size()))];
      note(QStringLiteral("%1%2").arg(item->objectName(), broken));
      item->trigger();
      return;
    }
    note(QStringLiteral("Send%1").arg(broken));
    QTest::mouseClick(w->form->Button2, Qt::LeftButton);
  } else if (roll < 70) { // radio buttons and Text ON/OFF
    std::vector<QAbstractButton *> buttons{w->form->RadioButton1, w->form->RadioButton2,
                                           w->form->ButtonTXT};
    buttons.insert(buttons.end(), w->form->onButtons.begin(), w->form->onButtons.end());
    buttons.insert(buttons.end(), w->form->offButtons.begin(), w->form->offButtons.end());
    QAbstractButton *b = buttons[std::size_t(pick(int(buttons.size())))];
    note(QStringLiteral("click %1").arg(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
  } else if (roll < 80) {
    // One choice more than there are pictures: with six paths the numbers 0 to 5 load one and 6
    // cancels the file dialog.
    const int choice = pick(int(pictures.size()) + 1);
    const auto answer =
        choice == pictures.size() ? std::nullopt : std::optional<QString>(pictures[choice]);
    note(QStringLiteral("Load Picture: %1").arg(answer.value_or("cancel")));
    // The load ends before the next event, so every run of a seed sees the same window.
    QVERIFY2(w->loadPicture(answer), "the picture never finished loading");
  } else if (roll < 82) {
    versionBox();
  } else { // anywhere on the window, once or twice
    const QPoint at(pick(w->form->width()), pick(w->form->height()));
    // Null over the window's bare ground, where the window itself takes the click. The point is
    // then converted to the target's own coordinates, which is what the click functions expect.
    QWidget *child = w->form->childAt(at);
    QWidget *target = child ? child : w->form.get();
    const QPoint local = target->mapFrom(w->form.get(), at);
    if (target == w->form->BitBtnEXT) return; // ends the program: not part of this run
    const bool twice = pick(3) == 0;
    note(QStringLiteral("%1 %2 at %3,%4")
             .arg(twice ? "double-click" : "click", target->objectName())
             .arg(local.x())
             .arg(local.y()));
    if (twice) {
      // The double-click may hit a part of the preview and open the chooser, so a fresh answer is
      // ready in case it does.
      w->desktop->colourAnswer = QColor(pick(256), pick(256), pick(256));
      QTest::mouseDClick(target, Qt::LeftButton, {}, local);
    } else {
      QTest::mouseClick(target, Qt::LeftButton, {}, local);
    }
  }
}

void StressTest::randomUse() {
  const quint32 seed = quint32(envInt("TINTWELL_STRESS_SEED", 20240601));
  const int events = envInt("TINTWELL_STRESS_EVENTS", 20000);
  rng.seed(seed);

  // Declared before the window and therefore removed after it: the files are there for as long as
  // something could still load them.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // A path joins the list only when the file was written in full, so a failed write cannot pass
  // for one of the damaged pictures below.
  const auto save = [&dir, this](const char *name, const QByteArray &bytes) {
    QFile f(dir.filePath(QLatin1String(name)));
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) pictures << f.fileName();
  };
  QImage image(60, 200, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  save("tall.png", fixtures::encoded(image, "PNG"));
  save("tall.bmp", fixtures::encoded(image, "BMP"));
  save("tall.jpg", fixtures::encoded(image, "JPG"));
  // A PNG begins with an 8-byte signature and a 25-byte header chunk. The first 60 bytes therefore
  // still look like a picture but end before its data does.
  save("broken.png", fixtures::encoded(image, "PNG").left(60));
  save("empty.bmp", {});
  pictures << dir.filePath(QStringLiteral("absent.png"));

  Window window;
  w = &window;
  // The version box is the one real modal window (Version clicked, or Space on it): closed as
  // soon as it is up, as a user would.
  // A popup that comes up (one did on a heavily loaded machine, and its own event loop then
  // waited for ever) is dismissed the same way, and noted.
  QTimer closer;
  // Timer events are delivered by whichever event loop is running, also the one inside a dialog or
  // popup, so this fires while an event function is still waiting for its click to return.
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [this] {
    if (QWidget *popup = QApplication::activePopupWidget()) {
      note(QStringLiteral("closed the popup %1 (%2)")
               .arg(popup->objectName(), QString::fromLatin1(popup->metaObject()->className())));
      popup->close();
    }
    if (QWidget *box = QApplication::activeModalWidget()) box->close();
  });
  closer.start();
  QString failure;
  int recalculations = 0;
  QObject::connect(&w->form->face(), &tintwell::PageFace::changed, w->form.get(),
                   [&](tintwell::PageChanges what) {
                     // Other announcements may come while fields and sliders are still being
                     // brought into line; agreement is asked for at the end of a recalculation.
                     if (!(what & tintwell::kRecalculated)) return;
                     ++recalculations;
                     // The first violation is kept, since later ones may just follow from it.
                     if (failure.isEmpty())
                       failure = violation(*w->form, w->form->model().page().colours);
                   });

  // The seed is in the first line because setting it, with no fewer events than the number shown,
  // repeats the run.
  const auto report = [&](int event, const QString &what) {
    QStringList lines{QStringLiteral("event %1 of run TINTWELL_STRESS_SEED=%2: %3")
                          .arg(event)
                          .arg(seed)
                          .arg(what)};
    lines << QStringLiteral("last events:");
    for (const QString &e : recent)
      lines << QStringLiteral("  ") + e;
    return lines.join(u'\n').toLocal8Bit();
  };

  for (int event = 1; event <= events; ++event) {
    // The window gets the activation back once a dialog has closed, as on a desktop.
    if (QApplication::activeWindow() != w->form.get()) {
      // Keys go to the focus widget, and there is none while the window is inactive; without this
      // the run would keep pressing keys into the bare window.
      w->form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w->form.get()));
    }
    // Out of 100: 60 keys, 15 slider drags, 7 colour choices and 18 mouse actions.
    const int roll = pick(100);
    if (roll < 60)
      keyPress();
    else if (roll < 75)
      dragSlider();
    else if (roll < 82)
      pickColour();
    else
      mouseAction();
    if (!failure.isEmpty()) QFAIL(report(event, failure).constData());
    if (!w->form->isVisible())
      QFAIL(report(event, QStringLiteral("the window is gone")).constData());
    if (QApplication::activeModalWidget())
      QFAIL(report(event, QStringLiteral("a modal window stayed open")).constData());
    // Objects given to deleteLater wait for control to return to the event loop, which does not
    // happen while this one function runs. They are freed by hand now and then, or they would pile
    // up over thousands of events.
    if (event % 64 == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  qInfo("%d events, %d recalculations, %lld message boxes (run TINTWELL_STRESS_SEED=%u)", events,
        recalculations, static_cast<long long>(w->desktop->messages.size()), seed);
  // Guards against a run that proves nothing, with keys going nowhere for instance: 20000 events
  // have to bring more than 2000 recalculations.
  QVERIFY(recalculations > events / 10);
  w = nullptr;
}

QTEST_MAIN(StressTest)
#include "stress_test.moc"
