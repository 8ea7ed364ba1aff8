// The commit rule, the colour reader and the output texts on arbitrary input.
//
// The first 15 bytes are the fifteen channels; the rest is the text of a channel field as it
// could arrive by pasting, or the clipboard's text for Paste colour. Whatever the text, the
// commit rule either refuses it or gives the plain decimal form of a value 0..255, and a
// colour read from it reads back the same from its own #RRGGBB; the texts keep their fixed
// lengths and carry exactly the fifteen channels.
#include "Colour.h"
#include "ColourText.h"
#include "Output.h"
#include "PageText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// What a run of digits (optionally after blanks and a plus sign) is worth, saturated at 256.
int decimalValue(std::string_view digits) {
  int v = 0;
  for (char c : digits)
    v = std::min(256, v * 10 + (c - '0'));
  return v;
}

std::string hex2(unsigned v) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return {digits[v >> 4], digits[v & 15]};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace tintwell;
  Palette p;
  for (std::size_t i = 0; i < kChannelCount && i < size; ++i)
    p.setChannel(i, data[i]);
  const std::string_view text(reinterpret_cast<const char *>(data) + std::min(size, kChannelCount),
                              size - std::min(size, kChannelCount));

  const auto value = channelValue(text);
  const auto committed = commitText(text);
  check(value.has_value() == committed.has_value());
  if (committed) {
    check(!committed->empty() && committed->size() <= 3);
    check(committed->size() == 1 || (*committed)[0] != '0');
    check(committed->find_first_not_of("0123456789") == std::string::npos);
    check(std::stoi(*committed) == *value);
    check(commitText(*committed) == committed); // committing twice changes nothing
  }
  if (text.find_first_not_of("0123456789") == std::string_view::npos)
    check(value && *value == std::min(255, decimalValue(text)));

  if (const auto colour = parseColour(text)) check(parseColour("#" + webColour(*colour)) == colour);
  if (const ColourReading r = readColour(text); r.colour)
    check(r.colour->alpha >= 0 && r.colour->alpha <= 1);
  // Whatever a text gives as page colours, the tag of them reads back as them.
  const PageColoursRead page = readPageColours(text, p[Slot::Back]);
  if (!page.empty()) {
    Palette q = p;
    for (const Slot s : kSlots)
      if (const auto &c = page.colours[static_cast<std::size_t>(s)]) q[s] = *c;
    const PageColoursRead again = readPageColours(bodyTag(q), {});
    for (const Slot s : kSlots)
      check(again.colours[static_cast<std::size_t>(s)] == q[s]);
  }

  const std::string tag = bodyTag(p);
  check(cssRules(p).size() == kCssRulesLength);
  check(cssCustomProperties(p).size() == kCssCustomPropertiesLength);
  check(hexList(p).size() == kHexListLength);
  const std::string style = styleBlock(p);
  check(tag.size() == kBodyTagLength);
  check(style.size() == kStyleBlockLength);
  // Where each colour sits: the tag's five values, the style block's six (ALink twice).
  const std::size_t tagAt[5] = {16, 31, 46, 62, 78};
  const struct {
    std::size_t at;
    std::size_t slot;
  } styleAt[6] = {{59, 1}, {90, 0}, {125, 2}, {157, 3}, {188, 4}, {218, 4}};
  const auto web = [&p](std::size_t slot) {
    std::string w;
    for (std::size_t c = 0; c < 3; ++c)
      w += hex2(p.channel(slot * 3 + c));
    return w;
  };
  for (std::size_t s = 0; s < 5; ++s)
    check(tag.compare(tagAt[s], 6, web(s)) == 0);
  for (const auto &[at, slot] : styleAt)
    check(style.compare(at, 6, web(slot)) == 0);
  return 0;
}
