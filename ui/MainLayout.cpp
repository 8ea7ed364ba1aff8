/*
 * Builds three tables, each on first use and then kept for the rest of the program: the control
 * names of the five colour groups, the rows describing the main window's controls, and the focus
 * order. The names come first: buildRows() and buildTabOrder() both take them from groups(), so a
 * renamed field or radio button changes in both at once. Controls outside the groups are named by
 * literals instead, which have to be spelled alike in the rows and in the focus order.
 */
#include "MainLayout.h"

#include "Fit.h"

namespace tintwell::layout {

namespace {

// Text and tip are read as UTF-8 and copied into the row's own strings, so a caller may pass the
// c_str() of a temporary, as the sliders and fields do.
Row row(const QString &name, Kind kind, const QString &parent, QRect g, const char *text = "",
        int px = 0, bool bold = false, Ink ink = Ink::Default, bool checked = false,
        const char *tip = "") {
  return {name, kind, parent, g,       QString::fromUtf8(text),
          px,   bold, ink,    checked, QString::fromUtf8(tip)};
}

// Where each group box stands on the window, in slot order.
constexpr std::array<QRect, 5> kGroupBoxes{{
    {272, 48, 161, 80},  // Back
    {272, 131, 161, 80}, // Text
    {272, 214, 161, 80}, // Link
    {440, 49, 161, 80},  // VLink
    {440, 131, 161, 80}, // ALink
}};

std::array<GroupNames, 5> buildGroups() {
  // The sample words are named after the slot's prefix; Back shows on the panel itself.
  std::array<GroupNames, 5> groups;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    const Slot slot = kSlots[i];
    const QString prefix(QChar::fromLatin1(slotPrefix(slot)));
    // Only the pointer is handed on, so the slot's name has to end in a zero byte.
    const QString word = QString::fromLatin1(slotName(slot).data());
    GroupNames &g = groups[i];
    g.slot = slot;
    g.box = word + 'G';
    for (std::size_t c = 0; c < 3; ++c) {
      const QChar channel = QChar::fromLatin1("RGB"[c]);
      g.sliders[c] = prefix + "Sc" + channel;
      g.fields[c] = prefix + "Ed" + channel;
    }
    // Back keeps both names empty, and that emptiness is what buildRows() and buildTabOrder() test
    // before they add a radio pair.
    if (slot != Slot::Back) {
      g.on = prefix + "On";
      g.off = prefix + "Off";
    }
    g.pickButton = "ColorPicButton" + word;
    g.sample = slot == Slot::Back ? QStringLiteral("Panel") : "Label" + prefix;
  }
  return groups;
}

// Indexes by the slot's value, so groups() must hold at position i the slot whose value is i. The
// reference stays valid because the table is never rebuilt.
const QString &sample(Slot s) {
  return groups()[static_cast<std::size_t>(s)].sample;
}

std::vector<Row> buildRows() {
  std::vector<Row> rows;
  const auto add = [&rows](Row r) { rows.push_back(std::move(r)); };

  // Controls placed directly on the window.
  add(row("HTMLGroup", Kind::GroupBox, "", {8, 0, 593, 45}, "Body Tag", 13, false, Ink::White));
  add(row(sample(Slot::Back), Kind::Panel, "", {8, 54, 250, 240}));
  // The boxes go in before the loop further down adds the controls that name them as parent.
  for (const GroupNames &g : groups())
    add(row(g.box, Kind::GroupBox, "", kGroupBoxes[static_cast<std::size_t>(g.slot)],
            slotName(g.slot).data(), 13, false, Ink::White));
  // Three buttons 25 high with tops 26 apart end at 272 + 25 = 297, level with the Exit button's
  // 220 + 77.
  add(row("ButtonIMG", Kind::Button, "", {440, 220, 75, 25}, "Load Picture", 12, false,
          Ink::Default, false, "表示する画像を選択"));
  add(row("ButtonTXT", Kind::Button, "", {440, 246, 75, 25}, "Text OFF", 11, false, Ink::Default,
          false, "画像ボックスのテキスト表示"));
  add(row("ButtonVer", Kind::Button, "", {440, 272, 75, 25}, "Version", 12, false, Ink::Default,
          false, "Version情報"));
  add(row("BitBtnEXT", Kind::PictureButton, "", {520, 220, 80, 77}, "Exit", 12, true, Ink::Red,
          false, "終了"));

  // The tag row.
  add(row("Button2", Kind::Button, "HTMLGroup", {539, 20, 50, 19}, "Send", 13, false, Ink::Default,
          false, "クリップボードへコピー"));
  // This text is a literal of its own; a change to kInitialPalette does not reach it.
  add(row("EditHTML", Kind::Edit, "HTMLGroup", {8, 20, 529, 19}, kSampleTag, 11));
  add(row("RadioButton1", Kind::Radio, "HTMLGroup", {416, 9, 49, 9}, "HTML", 11, false, Ink::White,
          true));
  add(row("RadioButton2", Kind::Radio, "HTMLGroup", {472, 9, 49, 9}, "Style", 11, false,
          Ink::White));

  // The preview.
  const QString &panel = sample(Slot::Back);
  add(row("Image", Kind::Image, panel, {50, 26, pictures::kFitBox, pictures::kFitBox}));
  // The words take their colours from the page, as the panel does.
  add(row(sample(Slot::Text), Kind::Label, panel, {63, 184, 35, 16}, "Text", 16, true));
  add(row(sample(Slot::Link), Kind::Label, panel, {63, 208, 32, 16}, "Link", 16, true));
  add(row(sample(Slot::VLink), Kind::Label, panel, {143, 184, 43, 16}, "VLink", 16, true));
  add(row(sample(Slot::ALink), Kind::Label, panel, {143, 208, 43, 16}, "ALink", 16, true));

  // The five colour groups share one layout.
  int label = 1;
  for (const GroupNames &g : groups()) {
    const Rgb initial = kInitialPalette[g.slot];
    const auto number = [](int v) { return std::to_string(v); };
    // Each call uses up a number, and the count runs on from group to group: Link, the third, gets
    // Label7 to Label9. Reordering the calls renames the labels.
    const auto labelName = [&label]() { return QStringLiteral("Label%1").arg(label++); };
    add(row(labelName(), Kind::Label, g.box, {10, 20, 10, 13}, "R", 13, true, Ink::Red));
    add(row(labelName(), Kind::Label, g.box, {10, 38, 11, 13}, "G", 13, true, Ink::Green));
    add(row(labelName(), Kind::Label, g.box, {10, 56, 10, 13}, "B", 13, true, Ink::Blue));
    add(row(g.pickButton, Kind::SpeedButton, g.box, {129, 9, 25, 9}));
    const int values[] = {initial.r, initial.g, initial.b};
    // Each slider is centred on its field to within half a pixel: 22 + 10/2 = 27 against 18 + 19/2
    // = 27.5.
    const int sliderTop[] = {22, 41, 58};
    const int editTop[] = {18, 36, 54};
    for (std::size_t c = 0; c < 3; ++c)
      add(row(g.sliders[c], Kind::ScrollBar, g.box, {24, sliderTop[c], 100, 10},
              number(values[c]).c_str()));
    for (std::size_t c = 0; c < 3; ++c)
      add(row(g.fields[c], Kind::Edit, g.box, {128, editTop[c], 25, 19}, number(values[c]).c_str(),
              11));
    if (!g.on.isEmpty()) {
      add(row(g.on, Kind::Radio, g.box, {40, 10, 40, 9}, "ON", 11, false, Ink::White, true));
      add(row(g.off, Kind::Radio, g.box, {80, 10, 40, 9}, "OFF", 11, false, Ink::White));
    }
  }
  return rows;
}

std::vector<QString> buildTabOrder() {
  std::vector<QString> order;
  // Four radio pairs and five times three fields make 23 names, and the seven below bring the list
  // to 30. Sliders, pick buttons and the tag field are not listed.
  for (const GroupNames &g : groups()) {
    order.insert(order.end(), g.fields.begin(), g.fields.end());
    if (!g.on.isEmpty()) {
      order.push_back(g.on);
      order.push_back(g.off);
    }
  }
  for (const char *n : {"Button2", "RadioButton1", "RadioButton2", "ButtonIMG", "ButtonVer",
                        "BitBtnEXT", "ButtonTXT"})
    order.push_back(QString::fromLatin1(n));
  return order;
}

} // namespace

const std::vector<Row> &mainFormRows() {
  // Built on the first call, so buildRows() can call groups() without depending on the order in
  // which globals are initialised.
  static const std::vector<Row> rows = buildRows();
  return rows;
}

const std::array<GroupNames, 5> &groups() {
  static const std::array<GroupNames, 5> names = buildGroups();
  return names;
}

const std::vector<QString> &tabOrder() {
  static const std::vector<QString> order = buildTabOrder();
  return order;
}

} // namespace tintwell::layout
