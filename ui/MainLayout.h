// The main window's stored layout: every control with its kind, place, size,
// caption and look, as one table. Building the window applies this table and
// nothing else; no handler is connected while it runs.
#pragma once

#include "Colour.h"

#include <QRect>
#include <QString>

#include <array>
#include <vector>

namespace tintwell::layout {

enum class Kind {
  GroupBox,      // captioned frame
  Panel,         // sunken frame
  Label,         // static text
  Edit,          // single-line edit
  Button,        // push button
  PictureButton, // push button with a picture left of its caption
  SpeedButton,   // small flat button that never takes the focus
  Radio,         // radio button
  ScrollBar,     // horizontal channel slider, 0..255
  Image,         // picture box
};

// Text colours a control is stored with.
enum class Ink {
  Default, // the style's own
  White,
  Red,
  Green, // (0, 128, 0)
  Blue,
};

struct Row {
  QString name;
  Kind kind;
  QString parent; // empty: placed directly on the window
  QRect geometry;
  QString text; // caption, initial text, or a slider's initial value
  int fontPx;   // character height in pixels; 0 keeps the parent's
  bool bold;
  Ink ink;
  bool checked; // radio buttons
  QString tip;  // tooltip; empty for none
};

// The window: client area, caption and default font.
inline constexpr int kClientWidth = 606;
inline constexpr int kClientHeight = 302;
inline constexpr int kDefaultFontPx = 21; // in the window face, kWindowFace

// Every control of the main window, parents before children, in the order the
// window creates them.
const std::vector<Row> &mainFormRows();

// The names the table gives one colour group's controls: the slot's prefix,
// the kind and the channel ("LScG" is Link's green slider).
struct GroupNames {
  Slot slot;
  QString box;                    // the group box: "LinkG"
  std::array<QString, 3> sliders; // R, G, B: "LScR", "LScG", "LScB"
  std::array<QString, 3> fields;  // R, G, B: "LEdR", "LEdG", "LEdB"
  QString on, off;                // "LOn", "LOff"; empty for Back, which has none
  QString pickButton;             // "ColorPicButtonLink"
  QString sample;                 // where the preview shows the colour: "Panel", "LabelL"
};

// The five groups in slot order: Back, Text, Link, VLink, ALink.
const std::array<GroupNames, 5> &groups();

// The keyboard focus order, by control name. Radio buttons of one pair are
// listed together; only the checked one takes the focus from the keyboard.
const std::vector<QString> &tabOrder();

// The stored text of the tag field, shown until the first recalculation.
inline const char *const kSampleTag = "<Body BgColor=\"#C0D4C0\" Text=\"#000000\" Link=\"#0000FF\" "
                                      "VLink=\"#C000E0\" ALink=\"#C000E0\">";

} // namespace tintwell::layout
