// Channel editing end to end inside the window: sliders and fields stay in
// step, typed keys are filtered, text is committed when a field is left, the
// preview and the tag follow every change, and Send copies the right text.
#include "MainLayout.h"
#include "Output.h"
#include "PageFace.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace tintwell;

namespace {

// Reads fifteen numbers separated by single blanks, in the order in which sliderValues() returns
// them. The text has to hold at least fifteen, each from 0 to 255: at() does not allow a missing
// entry, and the cast would wrap a larger number.
Palette paletteOf(const QString &values) {
  Palette p;
  const QStringList v = values.split(' ');
  for (std::size_t i = 0; i < kChannelCount; ++i)
    p.setChannel(i, static_cast<std::uint8_t>(v.at(static_cast<int>(i)).toInt()));
  return p;
}

QColor colourOf(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// Runs one step of a script against the window:
//   "click NAME"  mouse click (into a field: the caret goes where clicked)
//   "select NAME" give NAME the focus from the keyboard, all its text selected
//   "type TEXT"   type into the focused control
//   "key NAME"    press a key: Tab, Enter, Backspace, Delete, End
//   "slider NAME VALUE" move a slider
void runStep(Window &w, const QString &step) {
  // The verb is the first word and the argument is everything after it, blanks included. "slider
  // LScB 100" thus leaves "LScB 100", which is split once more below.
  const QString verb = step.section(' ', 0, 0), arg = step.section(' ', 1);
  if (verb == "click") {
    QWidget *c = w.get(arg.toLatin1());
    // Three pixels from the right edge and halfway down: in a field that is beyond a short text,
    // so the caret lands behind it.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() - 3, c->height() / 2));
  } else if (verb == "select") {
    // The reason matters: a line edit selects all its text when the focus arrives by Tab, so
    // whatever is typed next replaces it.
    w.get(arg.toLatin1())->setFocus(Qt::TabFocusReason);
  } else if (verb == "type") {
    // Keys go to whichever widget has the focus, so a script has to click or select something
    // first.
    QTest::keyClicks(QApplication::focusWidget(), arg);
  } else if (verb == "key") {
    const QHash<QString, Qt::Key> keys{{"Tab", Qt::Key_Tab},
                                       {"Enter", Qt::Key_Return},
                                       {"Backspace", Qt::Key_Backspace},
                                       {"Delete", Qt::Key_Delete},
                                       {"End", Qt::Key_End}};
    QTest::keyClick(QApplication::focusWidget(), keys.value(arg));
  } else if (verb == "slider") {
    // Setting the value by code moves the slider without giving it the focus, so a field being
    // edited is not left by this step.
    w.slider(arg.section(' ', 0, 0).toLatin1())->setValue(arg.section(' ', 1).toInt());
  } else {
    // QFAIL returns from this function only. The test is marked as failed, but the caller goes on
    // with the next step.
    QFAIL(qPrintable("unknown step " + step));
  }
}

} // namespace

class EditingTest : public QObject {
  Q_OBJECT
private slots:
  // The clipboard outlives a test, so text copied by an earlier row could otherwise pass for the
  // result of a later one.
  void init() { QGuiApplication::clipboard()->clear(); }

  void sequences_data();
  void sequences();
  void dragUpdatesEveryStep();
  void settingASliderToItsValueRunsNothing();
  void keyFilter_data();
  void keyFilter();
  void composedText_data();
  void composedText();
  void pastedText_data();
  void pastedText();
  void send_data();
  void send();
  void sendReportsAClipboardItCannotUse();
};

void EditingTest::sequences_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("values"); // the fifteen sliders afterwards
  QTest::addColumn<QString>("focus");  // the control with the focus afterwards
  QTest::addColumn<QString>("checkField");
  QTest::addColumn<QString>("fieldText");

  // The starting colours, three numbers each for Back, Text, Link, VLink and ALink. The expected
  // values below differ from them only where the steps change something.
  const QString initial = "255 255 255 0 0 0 255 0 0 0 255 0 0 0 255";
  QTest::newRow("300 clamps to 255, Tab moves on")
      << QStringList{"select LEdG", "type 300", "key Tab"}
      << "255 255 255 0 0 0 255 255 0 0 255 0 0 0 255"
      << "LEdB"
      << "LEdG"
      << "255";
  // Enter commits and moves on just as Tab does. The field is rewritten from its slider, which
  // drops the zeros.
  QTest::newRow("007 commits as 7, Enter moves on")
      << QStringList{"select TEdR", "type 007", "key Enter"}
      << "255 255 255 7 0 0 255 0 0 0 255 0 0 0 255"
      << "TEdG"
      << "TEdR"
      << "7";
  // The whole text is selected, so one Delete empties the field. VLink's green falls from 255 to
  // 0.
  QTest::newRow("empty field commits as 0") << QStringList{"select VEdG", "key Delete", "key Tab"}
                                            << "255 255 255 0 0 0 255 0 0 0 0 0 0 0 255"
                                            << "VEdB"
                                            << "VEdG"
                                            << "0";
  // The number does not fit into 32 bits, where the largest int is 2147483647. It has to clamp
  // like any other large value and not wrap round.
  QTest::newRow("eleven nines commit as 255")
      << QStringList{"select AEdR", "type 99999999999", "key Tab"}
      << "255 255 255 0 0 0 255 0 0 0 255 0 255 0 255"
      << "AEdG"
      << "AEdR"
      << "255";
  // The click takes the focus from the field that had it at the start. Nothing was typed, so the
  // colours stay, but the sample tag gives way to the tag of the current colours, which the test
  // checks at the end.
  QTest::newRow("leaving a field unedited recalculates")
      << QStringList{"click BEdG"} << initial << "BEdG"
      << "BEdR"
      << "255";
  // The slider belongs to another slot, yet its recalculation rewrites the fields from their
  // sliders. The typed 9 is lost, Back's red stays 255 and the focus does not move.
  QTest::newRow("a slider change replaces uncommitted text")
      << QStringList{"select BEdR", "type 9", "slider LScB 100"}
      << "255 255 255 0 0 0 255 0 100 0 255 0 0 0 255"
      << "BEdR"
      << "BEdR"
      << "255";
  // The field holds "0". End puts the caret behind it, so typing 5 gives "05", which commits as 5.
  QTest::newRow("typing after a caret click appends")
      << QStringList{"click TEdG", "key End", "type 5", "key Tab"}
      << "255 255 255 0 5 0 255 0 0 0 255 0 0 0 255"
      << "TEdB"
      << "TEdG"
      << "5";
  // End drops the selection, two Backspaces turn "255" into "2", and the 0 makes it "20". Back's
  // blue is the last field of its slot, so Enter moves on to Text's red.
  QTest::newRow("backspace then digits") << QStringList{"select BEdB",   "key End", "key Backspace",
                                                        "key Backspace", "type 0",  "key Enter"}
                                         << "255 255 20 0 0 0 255 0 0 0 255 0 0 0 255"
                                         << "TEdR"
                                         << "BEdB"
                                         << "20";
}

void EditingTest::sequences() {
  QFETCH(QStringList, steps);
  QFETCH(QString, values);
  QFETCH(QString, focus);
  QFETCH(QString, checkField);
  QFETCH(QString, fieldText);

  Window w;
  for (const QString &step : steps)
    runStep(w, step);

  // The sliders are compared first, as they hold the committed values; the checks after this one
  // show that the rest of the window agrees with them.
  QCOMPARE(w.sliderValues(), values);
  QCOMPARE(w.focusName(), focus);
  QCOMPARE(w.field(checkField.toLatin1())->text(), fieldText);
  // The end state every recalculation leaves: fields mirror sliders, and the
  // preview and the tag show the fifteen values.
  for (std::size_t i = 0; i < kChannelCount; ++i)
    QCOMPARE(w.form->fields[i]->text(), QString::number(w.form->sliders[i]->value()));
  // Built from the expected numbers and not from the window, so the preview and the tag are
  // checked against an independent source.
  const Palette p = paletteOf(values);
  QCOMPARE(w.form->Panel->palette().color(QPalette::Window), colourOf(p[Slot::Back]));
  QCOMPARE(w.form->LabelT->palette().color(QPalette::WindowText), colourOf(p[Slot::Text]));
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText), colourOf(p[Slot::Link]));
  QCOMPARE(w.form->LabelV->palette().color(QPalette::WindowText), colourOf(p[Slot::VLink]));
  QCOMPARE(w.form->LabelA->palette().color(QPalette::WindowText), colourOf(p[Slot::ALink]));
  QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(bodyTag(p)));
  QVERIFY(w.desktop->messages.isEmpty());
}

void EditingTest::dragUpdatesEveryStep() {
  Window w;
  int recalculations = 0;
  // The handler runs inside each change signal, so it sees what a listener sees at that moment and
  // not only the state after the slider call has returned.
  QObject::connect(&w.form->face(), &PageFace::changed, [&](PageChanges what) {
    // Every signal sent during this test, the mouse clicks included, has to carry the recalculated
    // flag.
    QVERIFY(what & kRecalculated);
    ++recalculations;
    // By the time the signal goes out, the field must already agree with the model.
    QCOMPARE(w.field("BEdR")->text(),
             QString::number(w.form->model().page().colours[Slot::Back].r));
  });
  // Starts at 254 because the slider already stands at 255, and setting it to its own value would
  // send no signal.
  for (int v = 254; v >= 0; --v) {
    w.slider("BScR")->setValue(v);
    QCOMPARE(w.field("BEdR")->text(), QString::number(v));
    QCOMPARE(w.form->Panel->palette().color(QPalette::Window), QColor(v, 255, 255));
    // Padded to two digits: 10 becomes "0a" and then "0A". Without the padding the hex colour
    // would be too short for values below 16.
    const QString hex = QStringLiteral("%1").arg(v, 2, 16, QChar('0')).toUpper();
    QVERIFY(w.form->EditHTML->text().startsWith("<Body BgColor=\"#" + hex + "FFFF\""));
  }
  // The loop makes 255 steps, from 254 down to 0, and each must recalculate exactly once. A field
  // and a slider that set each other off would give a higher count.
  QCOMPARE(recalculations, 255);

  // The mouse: the arrow and the track step by one.
  QScrollBar *s = w.slider("BScG");
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(3, s->height() / 2)); // left arrow
  QCOMPARE(s->value(), 254);
  QCOMPARE(w.field("BEdG")->text(), QStringLiteral("254"));
  // A click in the track moves a scroll bar by its page step, so this result needs a page step of
  // 1, like the arrow's single step.
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 3, s->height() / 2)); // track
  QCOMPARE(s->value(), 253);
}

void EditingTest::settingASliderToItsValueRunsNothing() {
  Window w;
  w.field("BEdR")->setText("9");
  // Qt sends valueChanged() only when the value differs, so setting 255 again starts nothing.
  w.slider("BScR")->setValue(255);
  // No recalculation ran: the uncommitted text and the sample tag are still there.
  QCOMPARE(w.field("BEdR")->text(), QStringLiteral("9"));
  QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(layout::kSampleTag));
}

// "fieldAfter" is the text after the event and "errorBox" tells whether a message has to appear. A
// key that is refused without a box and one that does nothing in the field look alike here: "12"
// and false.
void EditingTest::keyFilter_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("fieldAfter");
  QTest::addColumn<bool>("errorBox");

  // The field holds "12" with the caret between the digits. Each event is
  // shaped as X11 and Wayland send it: Delete carries the text U+007F, a
  // combination with Alt or Super carries the letter it would type.
  const auto row = [](const char *name, int key, Qt::KeyboardModifiers mods, const QString &text,
                      const char *after, bool box) {
    QTest::newRow(name) << key << int(mods) << text << after << box;
  };
  // The digit goes in at the caret, between the 1 and the 2.
  row("digit", Qt::Key_5, {}, "5", "152", false);
  row("keypad digit", Qt::Key_7, Qt::KeypadModifier, "7", "172", false);
  // Backspace removes the 1 before the caret and leaves "2"; Delete, further down, removes the 2
  // after it and leaves "1".
  row("backspace", Qt::Key_Backspace, {}, "\b", "2", false);
  row("escape", Qt::Key_Escape, {}, "\x1b", "12", false);
  row("left arrow", Qt::Key_Left, {}, "", "12", false);
  row("keypad left arrow", Qt::Key_Left, Qt::KeypadModifier, "", "12", false);
  row("home", Qt::Key_Home, {}, "", "12", false);
  row("delete", Qt::Key_Delete, {}, "\x7f", "1", false);
  row("keypad delete", Qt::Key_Delete, Qt::KeypadModifier, "\x7f", "1", false);
  row("delete without text", Qt::Key_Delete, {}, "", "1", false);
  row("function key", Qt::Key_F5, {}, "", "12", false);
  // From here on come characters other than the digits 0 to 9: the field stays as it was and the
  // box appears.
  row("letter", Qt::Key_A, {}, "a", "12", true);
  row("minus", Qt::Key_Minus, {}, "-", "12", true);
  row("space", Qt::Key_Space, {}, " ", "12", true);
  row("shift+digit", Qt::Key_Exclam, Qt::ShiftModifier, "!", "12", true);
  // Unicode counts this character as a digit too, so a test with QChar::isDigit() would let it in.
  // Only the ASCII digits are accepted. The key code is 0, which leaves the text to decide.
  row("full-width digit", 0, {}, "５", "12", true);
  // Pasting by keyboard is refused here, while the paste() call behind the field's menu is
  // accepted; pastedText() covers that way in.
  row("ctrl+v", Qt::Key_V, Qt::ControlModifier, "\x16", "12", true);
  row("ctrl+v without text", Qt::Key_V, Qt::ControlModifier, "", "12", true);
  row("ctrl+c", Qt::Key_C, Qt::ControlModifier, "\x03", "12", true);
  row("ctrl+a", Qt::Key_A, Qt::ControlModifier, "\x01", "12", true);
  // Alt and Super belong to menus and the desktop: nothing reaches the field, no box.
  row("alt+letter", Qt::Key_A, Qt::AltModifier, "a", "12", false);
  row("alt+shift+letter", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, "A", "12", false);
  row("alt+digit", Qt::Key_5, Qt::AltModifier, "5", "12", false);
  row("alt+keypad digit", Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier, "5", "12", false);
  row("alt+backspace", Qt::Key_Backspace, Qt::AltModifier, "\b", "12", false);
  row("super+letter", Qt::Key_A, Qt::MetaModifier, "a", "12", false);
  row("super+digit", Qt::Key_5, Qt::MetaModifier, "5", "12", false);
  // Ctrl+Alt stands for two things, and the text tells them apart. A control character such as
  // this one means a shortcut, which is ignored silently; a printable one, as in the AltGr row
  // below, counts as typed and brings up the box.
  row("ctrl+alt+letter", Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, "\x14", "12", false);
  // AltGr types a character: X11 and Wayland report no Alt with it (or the group
  // switch), some keyboard setups report Ctrl+Alt. Either way it is judged as typed.
  row("altgr character", Qt::Key_At, {}, "@", "12", true);
  row("altgr character, group switch", Qt::Key_At, Qt::GroupSwitchModifier, "@", "12", true);
  row("altgr character as ctrl+alt", Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", "12",
      true);
  row("dead key then letter", Qt::Key_Aacute, {}, "á", "12", true);
}

void EditingTest::keyFilter() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, text);
  QFETCH(QString, fieldAfter);
  QFETCH(bool, errorBox);

  Window w;
  QLineEdit *f = w.field("LEdR");
  // Focus given with the mouse reason does not select the text, unlike Tab, so a digit is inserted
  // and does not replace "12".
  f->setFocus(Qt::MouseFocusReason);
  // Setting the text by code does not commit it, so the slider keeps its 255 and can show at the
  // end that the key committed nothing either.
  f->setText("12");
  f->setCursorPosition(1);
  // The event is built by hand because QTest::keyClick() works out the text by itself, and the
  // rows depend on exact pairs of key, modifiers and text.
  QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
  QApplication::sendEvent(f, &press);

  QCOMPARE(f->text(), fieldAfter);
  // The box must not cost the field its focus, or the text would be committed by leaving it.
  QCOMPARE(w.focusName(), QStringLiteral("LEdR"));
  if (errorBox) {
    QCOMPARE(w.desktop->messages.size(), 1);
    QCOMPARE(w.desktop->messages[0].caption, QStringLiteral("Input Error"));
    // The message ends with a full-width exclamation mark, so an ASCII one here would not match.
    QCOMPARE(w.desktop->messages[0].text, QStringLiteral("Input \"0-9\" only！"));
  } else {
    QVERIFY(w.desktop->messages.isEmpty());
  }
  // Nothing was committed: the slider is where it was.
  QCOMPARE(w.slider("LScR")->value(), 255);
}

void EditingTest::composedText_data() {
  QTest::addColumn<QString>("composed");
  QTest::addColumn<QString>("fieldAfter");
  QTest::addColumn<bool>("errorBox");

  // What a dead key or a compose sequence commits arrives as an input method
  // event, not as a key press; the field holds "12" with the caret between the digits.
  QTest::newRow("dead acute then e") << QStringLiteral("é") << "12" << true;
  QTest::newRow("compose to a symbol") << QStringLiteral("©") << "12" << true;
  QTest::newRow("a digit") << "5"
                           << "152" << false;
  // The commit is refused as a whole: the 5 is not kept on its own, which would give "152".
  QTest::newRow("digit then letter") << "5x"
                                     << "12" << true;
  QTest::newRow("full-width digit") << QStringLiteral("５") << "12" << true;
}

void EditingTest::composedText() {
  QFETCH(QString, composed);
  QFETCH(QString, fieldAfter);
  QFETCH(bool, errorBox);

  Window w;
  QLineEdit *f = w.field("VEdB");
  // As in keyFilter(), the mouse reason keeps the text from being selected, and the caret is then
  // put between the digits.
  f->setFocus(Qt::MouseFocusReason);
  f->setText("12");
  f->setCursorPosition(1);
  QInputMethodEvent commit;
  // Only the commit string is set, with no text still being composed, as at the end of a compose
  // sequence.
  commit.setCommitString(composed);
  QApplication::sendEvent(f, &commit);

  QCOMPARE(f->text(), fieldAfter);
  QCOMPARE(w.focusName(), QStringLiteral("VEdB"));
  QCOMPARE(w.desktop->messages.size(), errorBox ? 1 : 0);
  if (errorBox) QCOMPARE(w.desktop->messages[0].caption, QStringLiteral("Input Error"));
  // VLink's blue still has its starting value, so neither the accepted nor the refused text was
  // committed.
  QCOMPARE(w.slider("VScB")->value(), 0);
}

// "committed" is what the field shows after it is left and "slider" the value it then stands for.
// In the refused rows both are 0, because that is where Text's green starts.
void EditingTest::pastedText_data() {
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("committed");
  QTest::addColumn<int>("slider");
  QTest::addColumn<bool>("errorBox");

  // Blanks, a plus sign and the two hex notations are accepted at the commit, though a key press
  // would not get those characters into the field.
  QTest::newRow("blank and digits") << " 12"
                                    << "12" << 12 << false;
  QTest::newRow("plus sign") << "+12"
                             << "12" << 12 << false;
  QTest::newRow("dollar hex") << "$FF"
                              << "255" << 255 << false;
  QTest::newRow("0x hex") << "0x1F"
                          << "31" << 31 << false;
  // A negative number is still a number: it clamps to 0 without a box, which is what sets it apart
  // from the refused rows below.
  QTest::newRow("negative") << "-5"
                            << "0" << 0 << false;
  // Five hundred digits fit no integer type, so the conversion has to clamp and must not report an
  // error.
  QTest::newRow("huge") << QString(500, '9') << "255" << 255 << false;
  // Not a number: the field goes back to its slider and nothing else changes.
  QTest::newRow("words") << "abc"
                         << "0" << 0 << true;
  QTest::newRow("trailing junk") << "12px"
                                 << "0" << 0 << true;
  // Hex with a dollar sign is a number for one channel, but a whole colour is not, and a channel
  // field refuses it.
  QTest::newRow("colour text") << "#FF0000"
                               << "0" << 0 << true;
}

void EditingTest::pastedText() {
  QFETCH(QString, pasted);
  QFETCH(QString, committed);
  QFETCH(int, slider);
  QFETCH(bool, errorBox);

  Window w;
  QLineEdit *f = w.field("TEdG");
  f->setFocus(Qt::TabFocusReason);
  QGuiApplication::clipboard()->setText(pasted);
  // paste() does not pass through the key filter, so whatever the clipboard holds enters the field
  // and is judged when the field is left.
  f->paste(); // what the field's context menu does
  QCOMPARE(f->text(), pasted);
  // Tab leaves the field, which commits the text or, if it is no number, puts the slider's value
  // back.
  QTest::keyClick(f, Qt::Key_Tab);

  QCOMPARE(f->text(), committed);
  QCOMPARE(w.slider("TScG")->value(), slider);
  QCOMPARE(w.desktop->messages.size(), errorBox ? 1 : 0);
  if (errorBox) {
    QCOMPARE(w.desktop->messages[0].caption, QStringLiteral("Not a Number"));
    QVERIFY(w.desktop->messages[0].text.contains("0 to 255"));
    // The box names the slot and the channel, so the user knows which of the fifteen fields is
    // meant.
    QVERIFY(w.desktop->messages[0].text.contains("Text green"));
  }
  // Only the fifth number, Text's green, may differ from the starting colours.
  const QString values = QStringLiteral("255 255 255 0 %1 0 255 0 0 0 255 0 0 0 255").arg(slider);
  QCOMPARE(w.sliderValues(), values);
  // The tag is that of the current colours even after a refused text, so leaving the field
  // recalculates in both cases.
  QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(bodyTag(paletteOf(values))));
}

void EditingTest::send_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<bool>("styleMode");
  QTest::addColumn<QString>("values");

  const QString initial = "255 255 255 0 0 0 255 0 0 0 255 0 0 0 255";
  QTest::newRow("html right after start") << QStringList{} << false << initial;
  QTest::newRow("style right after start") << QStringList{} << true << initial;
  QTest::newRow("html after a slider change")
      << QStringList{"slider VScB 128"} << false << "255 255 255 0 0 0 255 0 0 0 255 128 0 0 255";
  QTest::newRow("style with ALink 12 34 56")
      << QStringList{"slider AScR 12", "slider AScG 34", "slider AScB 56"} << true
      << "255 255 255 0 0 0 255 0 0 0 255 0 12 34 56";
  // Nothing in the steps leaves the field. The click on Send takes the focus away, and that has to
  // commit 300 as 255 before the text is copied.
  QTest::newRow("uncommitted text commits first") << QStringList{"select LEdG", "type 300"} << false
                                                  << "255 255 255 0 0 0 255 255 0 0 255 0 0 0 255";
  QTest::newRow("uncommitted text commits first, style")
      << QStringList{"select BEdB", "type 7"} << true << "255 255 7 0 0 0 255 0 0 0 255 0 0 0 255";
}

void EditingTest::send() {
  QFETCH(QStringList, steps);
  QFETCH(bool, styleMode);
  QFETCH(QString, values);

  Window w;
  if (styleMode) {
    w.form->RadioButton2->setChecked(true);
    // Puts the focus in a field, so that in style mode too it is the click on Send that leaves
    // one.
    w.field("BEdR")->setFocus(Qt::TabFocusReason);
  }
  for (const QString &step : steps)
    runStep(w, step);
  // A real click and not a call to click(), because only the mouse moves the focus to the button
  // and so commits what is still being typed.
  QTest::mouseClick(w.form->Button2, Qt::LeftButton);

  const Palette p = paletteOf(values);
  const QString copied = QGuiApplication::clipboard()->text();
  if (styleMode) {
    QCOMPARE(copied, QString::fromLatin1(styleBlock(p)));
    // The block ends with its closing tag, without a line break behind it.
    QVERIFY(copied.endsWith("</Style>"));
  } else {
    QCOMPARE(copied, QString::fromLatin1(bodyTag(p)));
    // In this mode Send copies exactly the tag the window shows, on a single line.
    QCOMPARE(copied, w.form->EditHTML->text());
    QVERIFY(!copied.contains('\n'));
  }
  QCOMPARE(w.sliderValues(), values);
  QCOMPARE(w.focusName(), QStringLiteral("Button2"));
  QVERIFY(w.desktop->messages.isEmpty());
}

// The counterpart of the clipboard test for the Copy as menu: the same fault, met by a click on
// Send.
void EditingTest::sendReportsAClipboardItCannotUse() {
  Window w;
  w.desktop->clipboardBroken = true;
  const QString values = QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255");
  QTest::mouseClick(w.form->Button2, Qt::LeftButton);
  // One box for one failed copy, even though the click also commits the field it leaves.
  QCOMPARE(w.desktop->messages.size(), 1);
  QCOMPARE(w.desktop->messages[0].caption, QStringLiteral("Clipboard Error"));
  // Nothing else changed: the colours, and the tag of those colours (the focus leaving its field
  // replaced the sample tag, as it always does).
  QCOMPARE(w.sliderValues(), values);
  QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(bodyTag(paletteOf(values))));
}

QTEST_MAIN(EditingTest)
#include "editing_test.moc"
