#include "MainLayout.h"

#include "Colour.h"

namespace tintwell::layout {

namespace {

Row row(const char *name, Kind kind, const char *parent, QRect g, const char *text = "", int px = 0,
        bool bold = false, Ink ink = Ink::Default, bool checked = false, const char *tip = "") {
  return {QString::fromUtf8(name),
          kind,
          QString::fromUtf8(parent),
          g,
          QString::fromUtf8(text),
          px,
          bold,
          ink,
          checked,
          QString::fromUtf8(tip)};
}

struct Group {
  Slot slot;
  const char *box;
  QRect geometry;
};

constexpr Group kGroups[] = {
    {Slot::Back, "BackG", {272, 48, 161, 80}},    {Slot::Text, "TextG", {272, 131, 161, 80}},
    {Slot::Link, "LinkG", {272, 214, 161, 80}},   {Slot::VLink, "VLinkG", {440, 49, 161, 80}},
    {Slot::ALink, "ALinkG", {440, 131, 161, 80}},
};

std::vector<Row> buildRows() {
  std::vector<Row> rows;
  const auto add = [&rows](Row r) { rows.push_back(std::move(r)); };

  // Controls placed directly on the window.
  add(row("HTMLGroup", Kind::GroupBox, "", {8, 0, 593, 45}, "Body Tag", 13, false, Ink::White));
  add(row("Panel", Kind::Panel, "", {8, 54, 250, 240}));
  for (const Group &g : kGroups)
    add(row(g.box, Kind::GroupBox, "", g.geometry, slotName(g.slot).data(), 13, false, Ink::White));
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
  add(row("EditHTML", Kind::Edit, "HTMLGroup", {8, 20, 529, 19}, kSampleTag, 11));
  add(row("RadioButton1", Kind::Radio, "HTMLGroup", {416, 9, 49, 9}, "HTML", 11, false, Ink::White,
          true));
  add(row("RadioButton2", Kind::Radio, "HTMLGroup", {472, 9, 49, 9}, "Style", 11, false,
          Ink::White));

  // The preview.
  add(row("Image", Kind::Image, "Panel", {50, 26, 150, 150}));
  add(row("LabelT", Kind::Label, "Panel", {63, 184, 35, 16}, "Text", 16, true, Ink::WindowText));
  add(row("LabelL", Kind::Label, "Panel", {63, 208, 32, 16}, "Link", 16, true, Ink::Red));
  add(row("LabelV", Kind::Label, "Panel", {143, 184, 43, 16}, "VLink", 16, true, Ink::Lime));
  add(row("LabelA", Kind::Label, "Panel", {143, 208, 43, 16}, "ALink", 16, true, Ink::Blue));

  // The five colour groups share one layout.
  int label = 1;
  for (const Group &g : kGroups) {
    const QString p(QChar::fromLatin1(slotPrefix(g.slot)));
    const QString slot = QString::fromUtf8(slotName(g.slot).data());
    const std::string box = g.box;
    const Rgb initial = kInitialPalette[g.slot];
    const auto name = [&](const char *kind, char ch) {
      return (p + QString::fromLatin1(kind) + QChar::fromLatin1(ch)).toStdString();
    };
    const auto number = [](int v) { return std::to_string(v); };

    const auto labelName = [&label]() { return "Label" + std::to_string(label++); };
    add(row(labelName().c_str(), Kind::Label, box.c_str(), {10, 20, 10, 13}, "R", 13, true,
            Ink::Red));
    add(row(labelName().c_str(), Kind::Label, box.c_str(), {10, 38, 11, 13}, "G", 13, true,
            Ink::Green));
    add(row(labelName().c_str(), Kind::Label, box.c_str(), {10, 56, 10, 13}, "B", 13, true,
            Ink::Blue));
    add(row(("ColorPicButton" + slot.toStdString()).c_str(), Kind::SpeedButton, box.c_str(),
            {129, 9, 25, 9}));
    const int values[] = {initial.r, initial.g, initial.b};
    const char channels[] = {'R', 'G', 'B'};
    const int sliderTop[] = {22, 41, 58};
    const int editTop[] = {18, 36, 54};
    for (int c = 0; c < 3; ++c)
      add(row(name("Sc", channels[c]).c_str(), Kind::ScrollBar, box.c_str(),
              {24, sliderTop[c], 100, 10}, number(values[c]).c_str()));
    for (int c = 0; c < 3; ++c)
      add(row(name("Ed", channels[c]).c_str(), Kind::Edit, box.c_str(), {128, editTop[c], 25, 19},
              number(values[c]).c_str(), 11));
    if (g.slot != Slot::Back) {
      add(row((p + "On").toStdString().c_str(), Kind::Radio, box.c_str(), {40, 10, 40, 9}, "ON", 11,
              false, Ink::White, true));
      add(row((p + "Off").toStdString().c_str(), Kind::Radio, box.c_str(), {80, 10, 40, 9}, "OFF",
              11, false, Ink::White));
    }
  }
  return rows;
}

std::vector<QString> buildTabOrder() {
  std::vector<QString> order;
  for (const Group &g : kGroups) {
    const QString p(QChar::fromLatin1(slotPrefix(g.slot)));
    for (const char *ch : {"R", "G", "B"})
      order.push_back(p + "Ed" + ch);
    if (g.slot != Slot::Back) {
      order.push_back(p + "On");
      order.push_back(p + "Off");
    }
  }
  for (const char *n : {"Button2", "RadioButton1", "RadioButton2", "ButtonIMG", "ButtonVer",
                        "BitBtnEXT", "ButtonTXT"})
    order.push_back(QString::fromLatin1(n));
  return order;
}

} // namespace

const std::vector<Row> &mainFormRows() {
  static const std::vector<Row> rows = buildRows();
  return rows;
}

const std::vector<QString> &tabOrder() {
  static const std::vector<QString> order = buildTabOrder();
  return order;
}

} // namespace tintwell::layout
