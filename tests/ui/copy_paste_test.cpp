// Copy as (the context menus of the tag field and of Send) and Paste colour
// (the context menus of the pick buttons and of the preview), through the
// real menus and the real clipboard.
#include "ColourText.h"
#include "Output.h"
#include "WindowFixture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using namespace tintwell;

namespace {

// Right-clicks the middle of `target` and chooses the item called `path[0]`,
// or opens that submenu and chooses `path[1]` in it. Returns the texts each
// menu on the way offered, one list per menu, separators as empty texts.
QList<QStringList> chooseFromContextMenu(QWidget *target, const QStringList &path) {
  // One list is added per menu reached, so a plain item gives one list, an item in a submenu gives
  // two, and no menu at all gives an empty result. Callers tell these cases apart by size().
  QList<QStringList> offered;
  // A std::function rather than auto, because the lambda calls itself for the submenu. It captures
  // the locals by reference, so it has to run before this function returns; the timer and the
  // processEvents() call below see to that.
  std::function<void(int)> answer = [&](int depth) {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Without an open popup nothing is recorded, and the caller sees one list fewer than it
    // expected.
    if (!menu) return;
    QStringList texts;
    QAction *chosen = nullptr;
    for (QAction *a : menu->actions()) {
      texts << a->text();
      // The text must match in full, including any ampersand or ellipsis. The depth test lets a
      // caller pass an empty path, which only reads the menu and closes it again.
      if (depth < path.size() && a->text() == path[depth]) chosen = a;
    }
    offered << texts;
    if (chosen) {
      // The key presses below act on the menu's active item, so the chosen one has to be made
      // active first.
      menu->setActiveAction(chosen);
      if (chosen->menu()) {
        // The Right key opens the submenu of the active item. The recursive call follows at once,
        // so it relies on the submenu being the active popup as soon as keyClick() returns. It
        // also does its own closing, hence the return.
        QTest::keyClick(menu, Qt::Key_Right);
        answer(depth + 1);
        return;
      }
      // Return triggers the item as a user would and closes the menu, so after a successful choice
      // the loop below normally has nothing left to close.
      QTest::keyClick(menu, Qt::Key_Return);
    }
    // Never leave the test hanging on an open menu.
    while (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
      open->close();
  };
  // This must be queued before the event is sent. A menu run with exec() blocks inside
  // sendEvent(), and only its own event loop can then call the answer.
  QTimer::singleShot(0, [&answer] { answer(0); });
  const QPoint at = target->rect().center();
  // The event carries the same point twice, in the widget's coordinates and in the screen's, as a
  // real right-click would.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
  // A menu that does not wait for its answer (a channel field's) gets it here.
  QCoreApplication::processEvents();
  // The list is complete here: the answer has run either inside sendEvent() or in processEvents().
  return offered;
}

// Moves the three sliders of a slot, so the window recalculates as it does for a user. The sliders
// lie slot by slot in the order red, green, blue: slot number 2 has sliders 6, 7 and 8.
void setColour(Window &w, Slot s, Rgb c) {
  const auto base = static_cast<std::size_t>(s) * 3;
  w.form->sliders[base + 0]->setValue(c.r);
  w.form->sliders[base + 1]->setValue(c.g);
  w.form->sliders[base + 2]->setValue(c.b);
}

// Five different colours, so that a slot in the wrong place shows.
Palette sample() {
  Palette p;
  // Channels below 16 are included because their hex form needs a leading zero: 10 has to come out
  // as 0A.
  p[Slot::Back] = {0x0A, 0x0B, 0x0C};
  p[Slot::Text] = {0xAB, 0xCD, 0xEF};
  p[Slot::Link] = {1, 2, 3};
  p[Slot::VLink] = {0xFE, 0xDC, 0xBA};
  p[Slot::ALink] = {12, 34, 56};
  return p;
}

// The ellipsis is the single character U+2026, not three dots. The menu texts are compared
// exactly, so it has to be the same here as in the menu.
const QString kCopyAs = QStringLiteral("Copy as\u2026");

} // namespace

class CopyPasteTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test calls this before each test and each data row. The clipboard is shared by them, so
  // text left over from an earlier row could otherwise make a later one pass.
  void init() { QGuiApplication::clipboard()->clear(); }

  void copyAs_data();
  void copyAs();
  void tagFieldKeepsItsOwnMenu();
  void copyAsReportsAClipboardItCannotUse();
  void pasteColour_data();
  void pasteColour();
  void pasteColourTellsWhatItDid_data();
  void pasteColourTellsWhatItDid();
  void pasteColourRefusesAlphaForBack();
  void pastePageColours_data();
  void pastePageColours();
  void pastePageColoursFindsNothing();
  void pasteColourRefuses_data();
  void pasteColourRefuses();
  void fieldMenuOffersItsColour_data();
  void fieldMenuOffersItsColour();
};

// Builds ten rows, five formats for each of two menu owners. The expected texts come from the
// functions of Output.h applied to sample(), so these rows check that an item copies the right
// format with the right colours, not how that format is worded.
void CopyPasteTest::copyAs_data() {
  QTest::addColumn<QString>("owner");
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("expected");
  const Palette p = sample();
  for (const char *owner : {"EditHTML", "Button2"}) {
    QTest::addRow("%s: CSS", owner) << owner << "CSS" << QString::fromLatin1(cssRules(p));
    QTest::addRow("%s: CSS custom properties", owner)
        << owner << "CSS custom properties" << QString::fromLatin1(cssCustomProperties(p));
    QTest::addRow("%s: Hex list", owner) << owner << "Hex list" << QString::fromLatin1(hexList(p));
    QTest::addRow("%s: CSS (oklch)", owner)
        << owner << "CSS (oklch)" << QString::fromLatin1(cssOklchProperties(p));
    QTest::addRow("%s: Design tokens (JSON)", owner)
        << owner << "Design tokens (JSON)" << QString::fromLatin1(designTokens(p));
  }
}

void CopyPasteTest::copyAs() {
  QFETCH(QString, owner);
  QFETCH(QString, item);
  QFETCH(QString, expected);
  Window w;
  for (const Slot s : kSlots)
    setColour(w, s, sample()[s]);
  // Read after the colours are set, so that the comparison at the end shows whether copying itself
  // altered the tag.
  const QString tag = w.form->EditHTML->text();

  const auto offered = chooseFromContextMenu(w.get(owner.toLatin1()), {kCopyAs, item});

  // Two menus were passed: the owner's context menu and the submenu of formats.
  QCOMPARE(offered.size(), 2);
  QVERIFY(offered[0].contains(kCopyAs));
  // The whole list is compared, so adding, renaming or reordering a format has to be repeated
  // here.
  QCOMPARE(offered[1], (QStringList{"CSS", "CSS custom properties", "Hex list", "CSS (oklch)",
                                    "Design tokens (JSON)"}));
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  QVERIFY(w.desktop->messages.isEmpty());
  // Copying changes nothing else, whichever mode Send is in.
  QCOMPARE(w.form->EditHTML->text(), tag);
  QVERIFY(w.form->RadioButton1->isChecked());
}

void CopyPasteTest::tagFieldKeepsItsOwnMenu() {
  Window w;
  // "Select All" belongs to the text field's standard menu. It has no submenu, so exactly one list
  // comes back.
  const auto offered = chooseFromContextMenu(w.form->EditHTML, {QStringLiteral("Select All")});
  QCOMPARE(offered.size(), 1);
  QVERIFY(offered[0].contains(kCopyAs));
  // Only the start is compared, because Qt may append a tab and the shortcut to the text of this
  // item.
  QVERIFY(std::any_of(offered[0].begin(), offered[0].end(),
                      [](const QString &t) { return t.startsWith(QLatin1String("&Copy")); }));
  // The empty path chooses nothing: the menu of Send is only read and closed.
  const auto send = chooseFromContextMenu(w.form->Button2, {});
  QVERIFY(offered[0].contains(QStringLiteral("Paste page colours")));
  // Comparing the whole result shows that Send offers these two items and nothing else, not even a
  // separator, which would appear as an empty text.
  QCOMPARE(send, (QList<QStringList>{{kCopyAs, QStringLiteral("Paste page colours")}}));
}

void CopyPasteTest::copyAsReportsAClipboardItCannotUse() {
  Window w;
  // Set before the menu is used, so that the copy fails and has to be reported.
  w.desktop->clipboardBroken = true;
  chooseFromContextMenu(w.form->Button2, {kCopyAs, "Hex list"});
  QCOMPARE(w.desktop->messages.size(), 1);
  QCOMPARE(w.desktop->messages[0].caption, QStringLiteral("Clipboard Error"));
  // The failed copy leaves the starting colours: white Back, black Text, red Link, green VLink and
  // blue ALink, three numbers for each in that order.
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
}

// "values" holds the fifteen sliders after the paste, in the order Back, Text, Link, VLink, ALink.
// In each row only the three numbers of the target's slot may differ from the starting colours.
void CopyPasteTest::pasteColour_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("values");
  QTest::newRow("ALink's pick button, #rrggbb") << "ColorPicButtonALink"
                                                << "#0C2238"
                                                << "255 255 255 0 0 0 255 0 0 0 255 0 12 34 56";
  // Half of 255 is 127.5, which rounds up to 128.
  QTest::newRow("Back's pick button, percentages") << "ColorPicButtonBack"
                                                   << "rgb(100%, 50%, 0%)"
                                                   << "255 128 0 0 0 0 255 0 0 0 255 0 0 0 255";
  // The name is recognised whatever its case, and the line break that often comes along with
  // copied text is ignored.
  QTest::newRow("Text's pick button, a name and a line break")
      << "ColorPicButtonText"
      << "Teal\n"
      << "255 255 255 0 128 128 255 0 0 0 255 0 0 0 255";
  // 256 is over the range and clamps to 255. Link's red already was 255, so only its blue is seen
  // to change, from 0 to 10.
  QTest::newRow("Link's word in the preview, blanks form")
      << "LabelL"
      << "rgb(256 0 10)"
      << "255 255 255 0 0 0 255 0 10 0 255 0 0 0 255";
  // The menu is opened on the green field, yet the paste sets the whole slot: 1, 2 and 3 go to
  // red, green and blue.
  QTest::newRow("a field of Link, the field's menu") << "LEdG"
                                                     << "rgb(1, 2, 3)"
                                                     << "255 255 255 0 0 0 1 2 3 0 255 0 0 0 255";
  QTest::newRow("Link, oklch") << "ColorPicButtonLink"
                               << "oklch(0.62 0.19 259.5)"
                               << "255 255 255 0 0 0 56 129 246 0 255 0 0 0 255";
  // With saturation and lightness at one half the channels lie at 0.25 and 0.75: 63.75 rounds to
  // 64 and 191.25 to 191.
  QTest::newRow("Text, modern hsl") << "ColorPicButtonText"
                                    << "hsl(120 50% 50%)"
                                    << "255 255 255 64 191 64 255 0 0 0 255 0 0 0 255";
  // The relative colour takes red and green from red and sets blue to 255, giving 255 0 255. Mixed
  // half and half with 0 0 255 that is 127.5 0 255, rounded to 128 0 255.
  QTest::newRow("VLink, color-mix of relative colours")
      << "ColorPicButtonVLink"
      << "color-mix(in srgb, rgb(from red r g 255), blue)"
      << "255 255 255 0 0 0 255 0 0 128 0 255 0 0 255";
  // The blanks around the colour are dropped and each digit is doubled: #abc is AA BB CC, or 170
  // 187 204.
  QTest::newRow("the preview's background is Back, #rgb")
      << "Panel"
      << "  #abc "
      << "170 187 204 0 0 0 255 0 0 0 255 0 0 0 255";
}

void CopyPasteTest::pasteColour() {
  QFETCH(QString, target);
  QFETCH(QString, clipboard);
  QFETCH(QString, values);
  Window w;
  // A field with text typed but not committed: as with the chooser, the
  // moving sliders rewrite it.
  w.field("BEdR")->setText(QStringLiteral("12"));
  // The clipboard is filled before the menu opens, so its contents are there both when the menu is
  // built and when the item is chosen.
  QGuiApplication::clipboard()->setText(clipboard);
  QWidget *t = w.get(target.toLatin1());
  // The panel's own background, clear of the picture box and the words.
  if (target == QLatin1String("Panel")) t = w.form->Panel;

  const auto offered = chooseFromContextMenu(t, {QStringLiteral("Paste colour")});

  // Checked first, because the next line indexes the list and would fail hard if no menu had
  // opened.
  QVERIFY(!offered.isEmpty());
  QVERIFY(offered[0].contains(QStringLiteral("Paste colour")));
  // value(0) yields an empty message when the list is empty. Plain indexing would not do, as the
  // failure text may be built even when the check passes.
  QVERIFY2(w.desktop->messages.isEmpty(), qPrintable(w.desktop->messages.value(0).text));
  QCOMPARE(w.sliderValues(), values);
  // One recalculation chain, as the chooser runs it: fields, preview, tag.
  QStringList fields;
  for (QLineEdit *f : w.form->fields)
    fields << f->text();
  // This also shows that the uncommitted "12" is gone from Back's red field, even in the rows that
  // paste into another slot.
  QCOMPARE(fields.join(' '), values);
  Palette p;
  const QStringList v = values.split(' ');
  for (std::size_t i = 0; i < kChannelCount; ++i)
    p.setChannel(i, static_cast<std::uint8_t>(v[static_cast<qsizetype>(i)].toInt()));
  // The expected tag is built from the expected numbers, not from the window's model, so a wrong
  // colour in the model cannot hide here.
  QCOMPARE(w.form->EditHTML->text(), QString::fromLatin1(bodyTag(p)));
  const Rgb link = p[Slot::Link];
  QCOMPARE(w.form->LabelL->palette().color(QPalette::WindowText), QColor(link.r, link.g, link.b));
  // The chooser is not involved and keeps its own colour.
  QCOMPARE(w.desktop->colourDialogRuns, 0);
  QCOMPARE(w.form->ColorDialog1().currentColor(), QColor(Qt::black));
}

// A colour outside sRGB, or one with alpha, is pasted as it shows, and the
// user is told how.
void CopyPasteTest::pasteColourTellsWhatItDid_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("notice");
  // The mapped colour #FF5843 is 255 88 67 in the sliders.
  QTest::newRow("mapped into sRGB")
      << "ColorPicButtonLink"
      << "oklch(0.7 0.3 30)"
      << "255 255 255 0 0 0 255 88 67 0 255 0 0 0 255"
      << "oklch(0.7 0.3 30) is outside the sRGB gamut; mapped to #FF5843.";
  // Blue at one half over white gives 0.5 * 0 + 0.5 * 255 = 127.5 for red and green, rounded to
  // 128, or 80 in hex. Blue stays 255.
  QTest::newRow("alpha over Back") << "ColorPicButtonText"
                                   << "rgb(0 0 255 / 50%)"
                                   << "255 255 255 128 128 255 255 0 0 0 255 0 0 0 255"
                                   << "rgb(0 0 255 / 50%) has alpha 0.5: laid over Back "
                                      "(#FFFFFF) as a browser shows it, #8080FF.";
  // The colour is mapped first and laid over Back afterwards. #FF0B0C is 255 11 12; at 0.25 over
  // white the green is 0.25 * 11 + 0.75 * 255 = 194 and the blue 194.25, so both end as C2. The
  // two sentences of the notice keep that order.
  QTest::newRow("both") << "ColorPicButtonALink"
                        << "color(display-p3 1 0 0 / 0.25)"
                        << "255 255 255 0 0 0 255 0 0 0 255 0 255 194 194"
                        << "color(display-p3 1 0 0 / 0.25) is outside the sRGB gamut; mapped to "
                           "#FF0B0C.\ncolor(display-p3 1 0 0 / 0.25) has alpha 0.25: laid over "
                           "Back (#FFFFFF) as a browser shows it, #FFC2C2.";
}

void CopyPasteTest::pasteColourTellsWhatItDid() {
  QFETCH(QString, target);
  QFETCH(QString, clipboard);
  QFETCH(QString, values);
  QFETCH(QString, notice);
  Window w;
  QGuiApplication::clipboard()->setText(clipboard);
  chooseFromContextMenu(w.get(target.toLatin1()), {QStringLiteral("Paste colour")});
  // The fake desktop keeps errors in "messages" and information in "notices". A colour that had to
  // be adapted is still a successful paste, so it belongs to the second.
  QVERIFY(w.desktop->messages.isEmpty());
  QCOMPARE(w.sliderValues(), values);
  QCOMPARE(w.desktop->notices.size(), 1);
  QCOMPARE(w.desktop->notices[0].caption, QStringLiteral("Paste Colour"));
  QCOMPARE(w.desktop->notices[0].text, notice);
  // One step, which Undo takes back.
  w.form->model().undo();
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
}

// Back is what everything lies on: it cannot be see-through.
void CopyPasteTest::pasteColourRefusesAlphaForBack() {
  Window w;
  // The last pair of digits is the alpha: hex 80 is 128, and 128 / 255 is 0.502 to three places,
  // as the message says.
  QGuiApplication::clipboard()->setText(QStringLiteral("#00000080"));
  chooseFromContextMenu(w.form->pickButtons[0], {QStringLiteral("Paste colour")});
  QCOMPARE(w.desktop->messages.size(), 1);
  QCOMPARE(w.desktop->messages[0].text,
           QStringLiteral("Back cannot be see-through.\nIt holds \u201c#00000080\u201d. Its alpha "
                          "is 0.502.\n\nPaste an opaque colour for Back."));
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
}

void CopyPasteTest::pastePageColours_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("values");
  QTest::addColumn<QString>("notice");
  // The attributes mix a name, an unquoted value and a quoted one. The short forms double their
  // digits: #ccc is 204 204 204 and #6cf is 102 204 255.
  QTest::newRow("a BODY tag, from Send's menu")
      << "Send"
      << "<body bgcolor=black text=#ccc link=\"#6cf\">"
      << "0 0 0 204 204 204 102 204 255 0 255 0 0 0 255"
      << "Found Back, Text, Link in a BODY tag.\nNot found, so unchanged: VLink, ALink.";
  // a:visited supplies VLink and a:hover supplies ALink. Black at one half over the white Back is
  // 127.5, rounded to 128. The notice lists what was found, what was not, and then how each
  // adapted colour was changed.
  QTest::newRow("CSS, from the tag field's menu")
      << "Tag"
      << "a:visited { color: oklch(0.7 0.3 30) } a:hover { color: rgb(0 0 0 / 50%) }"
      << "255 255 255 0 0 0 255 0 0 255 88 67 128 128 128"
      << "Found VLink, ALink in CSS.\nNot found, so unchanged: Back, Text, Link.\nVLink was "
         "outside the sRGB gamut; mapped to #FF5843.\nALink had alpha: laid over Back as a "
         "browser shows it.";
}

// The colours found replace theirs in one step; the others stay.
void CopyPasteTest::pastePageColours() {
  QFETCH(QString, from);
  QFETCH(QString, clipboard);
  QFETCH(QString, values);
  QFETCH(QString, notice);
  Window w;
  QGuiApplication::clipboard()->setText(clipboard);
  // The cast gives both branches one type, since ?: does not look for a common base of two
  // different widget classes.
  QWidget *target =
      from == QLatin1String("Send") ? static_cast<QWidget *>(w.form->Button2) : w.form->EditHTML;
  chooseFromContextMenu(target, {QStringLiteral("Paste page colours")});
  QVERIFY(w.desktop->messages.isEmpty());
  QCOMPARE(w.sliderValues(), values);
  QCOMPARE(w.desktop->notices.size(), 1);
  QCOMPARE(w.desktop->notices[0].caption, QStringLiteral("Paste Page Colours"));
  QCOMPARE(w.desktop->notices[0].text, notice);
  // The undo step bears the name of the menu item that made it.
  QCOMPARE(QString::fromUtf8(w.form->model().undoName().data()),
           QStringLiteral("Paste page colours"));
  // One undo takes back every slot the paste replaced, not just the last of them.
  w.form->model().undo();
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
}

void CopyPasteTest::pastePageColoursFindsNothing() {
  Window w;
  // The text does contain a colour, but in a rule for paragraphs, which says nothing about the
  // five page colours.
  QGuiApplication::clipboard()->setText(QStringLiteral("p { color: red }"));
  chooseFromContextMenu(w.form->Button2, {QStringLiteral("Paste page colours")});
  QCOMPARE(w.desktop->messages.size(), 1);
  // Only the beginning is fixed here, so the advice after it may be reworded without breaking the
  // test.
  QVERIFY(w.desktop->messages[0].text.startsWith(QStringLiteral(
      "The clipboard holds no page colours.\nIt holds \u201cp { color: red }\u201d.")));
  QCOMPARE(w.sliderValues(), QStringLiteral("255 255 255 0 0 0 255 0 0 0 255 0 0 0 255"));
  // A paste that finds nothing must not leave an empty step for Undo.
  QVERIFY(!w.form->model().canUndo());
}

void CopyPasteTest::pasteColourRefuses_data() {
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QString>("shown"); // how the message quotes it
  // The expected part runs across a line break: the quoted text ends one line and the reason
  // begins the next.
  QTest::newRow("currentcolor, and why") << "currentColor"
                                         << "\u201ccurrentColor\u201d.\ncurrentcolor is the colour";
  QTest::newRow("a custom property") << "var(--brand)"
                                     << "\u201cvar(--brand)\u201d.\nIt needs a page around it";
  QTest::newRow("a system colour") << "LinkText"
                                   << "\u201cLinkText\u201d.\nA system colour";
  QTest::newRow("a declaration") << "color: red;"
                                 << "\u201ccolor: red;\u201d";
  // The tags have to show up in the message as typed, not turn the word bold.
  QTest::newRow("markup stays text") << "<b>red</b>"
                                     << "\u201c<b>red</b>\u201d";
  // Blanks, tabs and line breaks between the words shrink to one space, and those at the ends
  // disappear.
  QTest::newRow("lines and tabs on one line") << "  red\n\tblue \r\n"
                                              << "\u201cred blue\u201d";
  // The control character is shown as U+FFFD, so the user can see that something other than "red"
  // was there.
  QTest::newRow("control characters made visible") << "red\x01"
                                                   << "\u201cred\uFFFD\u201d";
  // Of the 100000 characters the message shows the first 60 and an ellipsis.
  QTest::newRow("long text cut short")
      << QString(100000, QChar('x')) << "\u201c" + QString(60, QChar('x')) + "\u2026\u201d";
  // Empty text and text of blanks share one wording, because there is nothing to quote.
  QTest::newRow("empty") << ""
                         << "It holds no text.";
  QTest::newRow("blanks only") << " \n "
                               << "It holds no text.";
}

void CopyPasteTest::pasteColourRefuses() {
  QFETCH(QString, clipboard);
  QFETCH(QString, shown);
  Window w;
  QGuiApplication::clipboard()->setText(clipboard);
  // Taken before the attempt, as the state that a refused paste has to leave alone.
  const QString sliders = w.sliderValues();
  const QString tag = w.form->EditHTML->text();

  chooseFromContextMenu(w.form->pickButtons[2], {QStringLiteral("Paste colour")});

  QCOMPARE(w.desktop->messages.size(), 1);
  const FakeDesktop::Message &m = w.desktop->messages[0];
  QCOMPARE(m.caption, QStringLiteral("Paste Colour"));
  QVERIFY2(m.text.startsWith(QLatin1String("The clipboard does not hold a colour.\n")),
           qPrintable(m.text));
  QVERIFY2(m.text.contains(shown), qPrintable(m.text));
  // The message also lists the accepted forms. The length is passed along with the pointer, so no
  // terminating zero is relied on.
  QVERIFY(m.text.contains(
      QString::fromLatin1(kColourForms.data(), static_cast<qsizetype>(kColourForms.size()))));
  // This bound holds for the row with 100000 characters too, which would break it if the text were
  // quoted whole.
  QVERIFY(m.text.size() < 400);
  // Nothing changes.
  QCOMPARE(w.sliderValues(), sliders);
  QCOMPARE(w.form->EditHTML->text(), tag);
  // The shortened and cleaned text is for the message only; the clipboard keeps what the user
  // copied.
  QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

// "slot" is an index into kSlots. There is one field for each slot, with the channel varied, since
// the menu acts on the whole slot whichever of its fields was clicked.
void CopyPasteTest::fieldMenuOffersItsColour_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<int>("slot");
  QTest::newRow("Back's green") << "BEdG" << 0;
  QTest::newRow("Text's red") << "TEdR" << 1;
  QTest::newRow("Link's blue") << "LEdB" << 2;
  QTest::newRow("VLink's green") << "VEdG" << 3;
  QTest::newRow("ALink's red") << "AEdR" << 4;
}

// A channel field's menu: its own edit actions, then the chooser and Paste
// colour for its slot, which the keyboard reaches nowhere else.
void CopyPasteTest::fieldMenuOffersItsColour() {
  QFETCH(QString, field);
  QFETCH(int, slot);
  Window w;
  // The colour the fake chooser answers with, set before the menu opens it.
  w.desktop->colourAnswer = QColor(12, 34, 56);
  const QString word = QString::fromUtf8(slotName(kSlots[static_cast<std::size_t>(slot)]).data());
  const QString choose = QStringLiteral("Choose %1 colour\u2026").arg(word);

  const auto offered = chooseFromContextMenu(w.field(field.toLatin1()), {choose});

  QCOMPARE(offered.size(), 1);
  // The entry is matched in full, so "&Paste" followed by a tab and a shortcut would not pass.
  QVERIFY2(offered[0].contains(QStringLiteral("&Paste")), qPrintable(offered[0].join('|')));
  // The field's own items come first. The last three entries are the separator, listed as an empty
  // text, and the two items for the slot.
  QCOMPARE(offered[0].mid(offered[0].size() - 3),
           (QStringList{QString(), choose, QStringLiteral("Paste colour")}));
  QCOMPARE(w.desktop->colourDialogRuns, 1);
  // The starting colours, grouped by slot, so that replacing one entry gives the expected sliders.
  QStringList values{"255 255 255", "0 0 0", "255 0 0", "0 255 0", "0 0 255"};
  values[slot] = QStringLiteral("12 34 56");
  QCOMPARE(w.sliderValues(), values.join(' '));
}

// A class with Q_OBJECT that is defined in a .cpp file needs its .moc included at the end of that
// file.
QTEST_MAIN(CopyPasteTest)
#include "copy_paste_test.moc"
