/*
 * Turns channel bytes into text and text back into bytes: slot labels, the six-digit web form, and
 * what a channel field receives. filterKey judges one typed character at a time, while
 * channelValue parses the whole text, pasted forms included, and commitText rewrites its answer in
 * plain decimal.
 */
#include "Colour.h"

namespace tintwell {

std::string_view slotName(Slot s) noexcept {
  constexpr std::array<std::string_view, 5> names{"Back", "Text", "Link", "VLink", "ALink"};
  return names[static_cast<std::size_t>(s)];
}

std::uint8_t Palette::channel(std::size_t i) const noexcept {
  // Index 7 gives 7 / 3 = 2 (Link) and 7 % 3 = 1 (G). The index must be below kChannelCount.
  const Rgb &c = colours[i / 3];
  return channelOf(c, kChannels[i % 3]);
}

void Palette::setChannel(std::size_t i, std::uint8_t v) noexcept {
  Rgb &c = colours[i / 3];
  switch (kChannels[i % 3]) {
  case Channel::R: c.r = v; break;
  case Channel::G: c.g = v; break;
  case Channel::B: c.b = v; break;
  }
}

std::string webColour(Rgb c) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string out(6, '0');
  const std::array<std::uint8_t, 3> ch{c.r, c.g, c.b};
  for (std::size_t i = 0; i < 3; ++i) {
    out[2 * i] = digits[ch[i] >> 4];
    out[2 * i + 1] = digits[ch[i] & 0x0F];
  }
  return out;
}

KeyVerdict filterKey(char32_t ch) noexcept {
  if (ch >= U'0' && ch <= U'9') return KeyVerdict::Pass;
  // 8 is Backspace and 27 is Escape.
  if (ch == 8 || ch == 27) return KeyVerdict::Pass;
  if (ch == 13) return KeyVerdict::MoveOn;
  return KeyVerdict::Reject;
}

namespace {

int digitValue(char c, int base) noexcept {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  // 'F' has the value 15, so base 10 turns it away, and an unknown character keeps its -1.
  return v < base ? v : -1;
}

} // namespace

std::optional<std::uint8_t> channelValue(std::string_view text) noexcept {
  // Only truly empty text is 0: blanks alone run into the missing-digits test below.
  if (text.empty()) return 0;

  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }

  if (i == text.size()) return std::nullopt; // a sign or prefix without digits

  // Saturate as soon as the magnitude passes 255, so no length overflows.
  unsigned magnitude = 0;
  for (; i < text.size(); ++i) {
    const int d = digitValue(text[i], base);
    if (d < 0) return std::nullopt;
    // The magnitude stops growing once past 255, but the loop reads on, so "999x" is still
    // refused.
    if (magnitude <= 255)
      magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }

  if (negative && magnitude != 0) return 0;
  return static_cast<std::uint8_t>(magnitude > 255 ? 255 : magnitude);
}

std::optional<std::string> commitText(std::string_view text) {
  const auto v = channelValue(text);
  if (!v) return std::nullopt;
  return std::to_string(*v);
}

} // namespace tintwell
