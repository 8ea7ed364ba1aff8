// The five page colours of a BODY element and the rules for their channels.
//
// Plain C++ with no GUI dependency: the main window keeps the values in its
// sliders and fields and calls these functions from its event handlers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// The colour slots, always in this order.
enum class Slot : std::uint8_t { Back, Text, Link, VLink, ALink };

inline constexpr std::array<Slot, 5> kSlots{Slot::Back, Slot::Text, Slot::Link, Slot::VLink,
                                            Slot::ALink};

// One-letter prefix of a slot's control names: B, T, L, V, A.
constexpr char slotPrefix(Slot s) noexcept {
  constexpr std::array<char, 5> prefixes{'B', 'T', 'L', 'V', 'A'};
  return prefixes[static_cast<std::size_t>(s)];
}

// The slot's name as the user sees it: "Back", "Text", "Link", "VLink", "ALink".
std::string_view slotName(Slot s) noexcept;

// The three channels of a slot, each 0..255.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

enum class Channel : std::uint8_t { R, G, B };
inline constexpr std::array<Channel, 3> kChannels{Channel::R, Channel::G, Channel::B};

constexpr std::uint8_t channelOf(Rgb c, Channel ch) noexcept {
  return ch == Channel::R ? c.r : ch == Channel::G ? c.g : c.b;
}

// All fifteen channels. Iteration order is the canonical one: slot order,
// and R, G, B within a slot.
struct Palette {
  std::array<Rgb, 5> colours{};

  constexpr Rgb &operator[](Slot s) noexcept { return colours[static_cast<std::size_t>(s)]; }
  constexpr const Rgb &operator[](Slot s) const noexcept {
    return colours[static_cast<std::size_t>(s)];
  }
  // Channel i of the fifteen in canonical order (0 = Back R ... 14 = ALink B).
  std::uint8_t channel(std::size_t i) const noexcept;
  void setChannel(std::size_t i, std::uint8_t v) noexcept;

  friend constexpr bool operator==(const Palette &, const Palette &) = default;
};

inline constexpr std::size_t kChannelCount = 15;

// The colours the program starts with.
inline constexpr Palette kInitialPalette{{{
    {255, 255, 255}, // Back
    {0, 0, 0},       // Text
    {255, 0, 0},     // Link
    {0, 255, 0},     // VLink
    {0, 0, 255},     // ALink
}}};

// Colour value as the preview and the colour chooser exchange it: 0x00BBGGRR.
using ColourValue = std::uint32_t;

constexpr ColourValue toColourValue(Rgb c) noexcept {
  return (ColourValue{c.b} << 16) | (ColourValue{c.g} << 8) | ColourValue{c.r};
}

// Red is the low byte, green the next, blue the third; the top byte is ignored.
constexpr Rgb fromColourValue(ColourValue v) noexcept {
  return {static_cast<std::uint8_t>(v & 0xFFu), static_cast<std::uint8_t>((v >> 8) & 0xFFu),
          static_cast<std::uint8_t>((v >> 16) & 0xFFu)};
}

// Six uppercase hexadecimal digits RRGGBB.
std::string webColour(Rgb c);

// What a channel field does with one typed character.
enum class KeyVerdict : std::uint8_t {
  Pass,   // the field receives it
  MoveOn, // swallowed; the focus moves to the next control
  Reject, // swallowed; the user is told that only digits are allowed
};

KeyVerdict filterKey(char32_t ch) noexcept;

// The message shown for a rejected key.
inline constexpr std::string_view kKeyErrorCaption = "Input Error";
inline constexpr std::string_view kKeyErrorText = "Input \"0-9\" only\xEF\xBC\x81"; // UTF-8

// Reads a channel field's text as a number, clamped into 0..255.
//
// Typed text holds digits only. Pasted text may also carry leading blanks, a
// sign, or hexadecimal digits after "$" or "0x"; those forms are read too.
// Empty text reads as 0. Anything else is not a number: std::nullopt.
// Input of any length is read without overflow.
std::optional<std::uint8_t> channelValue(std::string_view text) noexcept;

// The text a channel field holds after the focus has left it: the plain
// decimal form of channelValue(), or std::nullopt when the text is not a number.
std::optional<std::string> commitText(std::string_view text);

} // namespace tintwell
