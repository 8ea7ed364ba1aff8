/*
 * Recognises which of four textual forms a piece of text holds and pulls up to five page colours
 * out of it. The entry point tries the readers in a fixed order, and the first one that finds a
 * colour settles the form; results of different forms are not merged. A reader fills a Found by
 * slot index, 0 Back, 1 Text, 2 Link, 3 VLink, 4 ALink, and reports whether it set anything. Only
 * when the reading is done does Found lay colours with alpha over Back, because Back may come last
 * in the text.
 */
#include "PageText.h"

#include "ColourText.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace tintwell {

namespace {

// The cast matters: std::tolower is undefined for negative values, which a plain char above 0x7F
// can be.
char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Works byte by byte, so the length stays the same. The readers rely on this when they search the
// lowered copy and cut from the original at the same positions.
std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Returns a view into the caller's characters, so it must not outlive them.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Gives 0 to 15, or -1 for anything that is not a hex digit; callers test the sign before using
// the value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Compares without regard to case and gives the index into kSlots, the same number Found and the
// result arrays use.
std::optional<std::size_t> slotNamed(std::string_view name) {
  const std::string n = lowered(name);
  for (std::size_t i = 0; i < kSlots.size(); ++i)
    if (lowered(slotName(kSlots[i])) == n) return i;
  return std::nullopt;
}

// Collects colours slot by slot; a colour with alpha waits for Back.
class Found {
public:
  // A second colour for a slot replaces the first, which is what makes later CSS rules win.
  void set(std::size_t slot, const ReadColour &c) { read_[slot] = c; }
  // For BODY attributes, which have no alpha: the colour counts as fully opaque.
  void set(std::size_t slot, Rgb c) { read_[slot] = ReadColour{c, 1, false}; }

  PageColoursRead result(std::string_view form, Rgb back) const {
    PageColoursRead r;
    // Keeps a view, not a copy, so `form` has to outlive the result; readPageColours() passes
    // string literals.
    r.form = form;
    // Has to come before the loop: an opaque Back found in the text replaces the caller's as the
    // ground for every colour with alpha.
    if (read_[0] && read_[0]->alpha >= 1) back = read_[0]->rgb;
    for (std::size_t i = 0; i < 5; ++i) {
      if (!read_[i]) continue;
      const ReadColour &c = *read_[i];
      if (c.alpha < 1) {
        if (i == 0) continue; // Back cannot be see-through
        r.colours[i] = shownOver(c, back);
        r.blended[i] = true;
      } else {
        r.colours[i] = c.rgb;
      }
      r.mapped[i] = c.mapped;
    }
    return r;
  }

private:
  std::array<std::optional<ReadColour>, 5> read_{};
};

// --- a BODY tag ---------------------------------------------------------------

bool readBodyTag(std::string_view text, Found &found) {
  // Positions found in the lowered copy are used on `text` itself.
  const std::string low = lowered(text);
  std::size_t at = 0;
  for (;;) {
    at = low.find("<body", at);
    if (at == std::string::npos) return false;
    // The name has to end here, so a longer name that merely starts with "<body" is passed over
    // and the search goes on. A tag cut off right after "<body" still counts.
    if (at + 5 == low.size() || isBlank(low[at + 5]) || low[at + 5] == '>' || low[at + 5] == '/')
      break;
    at += 5;
  }
  std::size_t i = at + 5;
  bool any = false;
  // One attribute a turn. After the skipping, the character at i is either part of a name or a
  // '=', and both get consumed, so the loop always moves forward even on malformed text.
  while (i < text.size()) {
    while (i < text.size() && (isBlank(text[i]) || text[i] == '/'))
      ++i;
    if (i >= text.size() || text[i] == '>') break;
    const std::size_t nameStart = i;
    while (i < text.size() && !isBlank(text[i]) && text[i] != '=' && text[i] != '>' &&
           text[i] != '/')
      ++i;
    const std::string name = lowered(text.substr(nameStart, i - nameStart));
    while (i < text.size() && isBlank(text[i]))
      ++i;
    std::string_view value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && isBlank(text[i]))
        ++i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i++];
        // A quote that never closes takes the rest of the text as its value.
        const std::size_t end = text.find(quote, i);
        value = text.substr(i, (end == std::string_view::npos ? text.size() : end) - i);
        i = end == std::string_view::npos ? text.size() : end + 1;
      } else {
        const std::size_t from = i;
        // A '/' does not end a bare value, though it does end a name.
        while (i < text.size() && !isBlank(text[i]) && text[i] != '>')
          ++i;
        value = text.substr(from, i - from);
      }
    }
    // In slot order, since the index found here goes straight to Found.
    static constexpr std::array<std::string_view, 5> kAttributes{"bgcolor", "text", "link", "vlink",
                                                                 "alink"};
    for (std::size_t s = 0; s < 5; ++s)
      if (name == kAttributes[s]) {
        if (const auto c = legacyColour(value)) {
          found.set(s, *c);
          any = true;
        }
      }
  }
  return any;
}

// --- CSS -----------------------------------------------------------------------

// The text with comments, HTML comment marks and <style> tags blanked out.
std::string cssOnly(std::string_view text) {
  std::string s(text);
  // Blanked with spaces, not removed, so positions stay valid. Comments go first, so that a tag or
  // mark inside one is no longer seen. An unclosed comment blanks everything after it.
  for (std::size_t at = 0; (at = s.find("/*", at)) != std::string::npos;) {
    const std::size_t end = s.find("*/", at + 2);
    const std::size_t stop = end == std::string::npos ? s.size() : end + 2;
    std::fill(s.begin() + static_cast<std::ptrdiff_t>(at),
              s.begin() + static_cast<std::ptrdiff_t>(stop), ' ');
  }
  // Taken after the comments are gone. The loops below write to `s` alone, which is why the tag
  // loop has to step past each tag itself, while the mark loop simply finds the next one.
  const std::string low = lowered(s);
  for (const std::string_view mark : {"<!--", "-->"})
    for (std::size_t at = 0; (at = s.find(mark, at)) != std::string::npos;)
      std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(at), mark.size(), ' ');
  for (const std::string_view tag : {"<style", "</style"})
    for (std::size_t at = 0; (at = low.find(tag, at)) != std::string::npos;) {
      const std::size_t end = low.find('>', at);
      const std::size_t stop = end == std::string::npos ? s.size() : end + 1;
      std::fill(s.begin() + static_cast<std::ptrdiff_t>(at),
                s.begin() + static_cast<std::ptrdiff_t>(stop), ' ');
      at = stop;
    }
  return s;
}

// One declaration's value as a colour; for the background shorthand, the
// first of its parts that is one.
std::optional<ReadColour> colourValue(std::string_view value, bool shorthand) {
  value = trimmed(value);
  const std::string low = lowered(value);
  // The mark is cut off and has no further effect: an important declaration does not outrank a
  // later one. `low` is made from the trimmed value, so the position fits both.
  if (const std::size_t bang = low.rfind("!important"); bang != std::string::npos)
    value = trimmed(value.substr(0, bang));
  if (const ColourReading r = readColour(value); r.colour) return r.colour;
  if (!shorthand) return std::nullopt;
  int depth = 0;
  std::size_t from = 0;
  // Runs one step past the end, where a pretended blank closes the last part. Separators count
  // only outside parentheses: in "rgb(0 0 0 / 50%) fixed" the first part tried is the whole "rgb(0
  // 0 0 / 50%)".
  for (std::size_t i = 0; i <= value.size(); ++i) {
    const char c = i < value.size() ? value[i] : ' ';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && (isBlank(c) || c == ',' || c == '/')) {
      if (i > from)
        if (const ColourReading r = readColour(value.substr(from, i - from)); r.colour)
          return r.colour;
      from = i + 1;
    }
  }
  return std::nullopt;
}

bool readCss(std::string_view text, Found &found) {
  const std::string css = cssOnly(text);
  bool any = false;
  std::optional<ReadColour> hover;
  bool active = false;
  std::size_t at = 0;
  while (at < css.size()) {
    const std::size_t open = css.find('{', at);
    if (open == std::string::npos) break;
    const std::size_t close = css.find('}', open);
    // A rule without its closing brace runs to the end of the text.
    const std::size_t end = close == std::string::npos ? css.size() : close;
    std::vector<std::string> selectors;
    std::string_view sel(css.data() + at, open - at);
    // Splits the selector list at commas and drops blanks and case, so "BODY, A : Link" gives
    // "body" and "a:link". A selector such as "body p" becomes "bodyp" and so does not match
    // "body".
    for (std::size_t from = 0;;) {
      const std::size_t comma = sel.find(',', from);
      std::string one;
      for (const char c :
           trimmed(sel.substr(from, comma == std::string_view::npos ? sel.npos : comma - from)))
        if (!isBlank(c)) one += lower(c);
      selectors.push_back(one);
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    const std::string_view body(css.data() + open + 1, end - open - 1);
    for (std::size_t from = 0; from < body.size();) {
      // The last declaration may lack its semicolon: find() then gives npos, and min() turns that
      // into the end of the body. `from` moves on before any `continue`, or the loop would hang.
      const std::size_t semi = std::min(body.find(';', from), body.size());
      const std::string_view decl = body.substr(from, semi - from);
      from = semi + 1;
      const std::size_t colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      // trimmed() points into the temporary lowered string, so the name has to be copied into a
      // string of its own within this statement.
      const std::string prop(trimmed(lowered(decl.substr(0, colon))));
      const std::string_view value = decl.substr(colon + 1);
      // A value that cannot be read as a colour leaves an earlier one in the slot standing.
      const auto setFrom = [&](std::size_t slot, bool shorthand) {
        if (const auto c = colourValue(value, shorthand)) {
          found.set(slot, *c);
          any = true;
        }
      };
      for (const std::string &s : selectors) {
        if (s == "body") {
          if (prop == "color") setFrom(1, false);
          if (prop == "background-color") setFrom(0, false);
          if (prop == "background") setFrom(0, true);
        } else if (prop == "color" && (s == "a:link" || s == "a:visited" || s == "a:active")) {
          setFrom(s == "a:link" ? 2 : s == "a:visited" ? 3 : 4, false);
          active = active || s == "a:active";
        } else if (prop == "color" && s == "a:hover") {
          // Held back until all rules are read, because an a:active rule may still follow.
          if (const auto c = colourValue(value, false)) hover = c;
        } else if (s == ":root" || s == "html" || s == "body") {
          static constexpr std::array<std::string_view, 5> kProperties{
              "--page-back", "--page-text", "--page-link", "--page-vlink", "--page-alink"};
          for (std::size_t slot = 0; slot < 5; ++slot)
            if (prop == kProperties[slot]) setFrom(slot, false);
        }
      }
    }
    at = end + 1;
  }
  if (hover && !active) {
    found.set(4, *hover);
    any = true;
  }
  return any;
}

// --- the hex list and design tokens ----------------------------------------------

bool readHexList(std::string_view text, Found &found) {
  bool any = false;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t nl = std::min(text.find('\n', from), text.size());
    const std::string_view line = trimmed(text.substr(from, nl - from));
    from = nl + 1;
    std::size_t sep = 0;
    // "Back: #FFFFFF" stops at the colon with sep 4, so "Back" is looked up and the colon is then
    // dropped. Lines that do not start with a slot name are skipped.
    while (sep < line.size() && !isBlank(line[sep]) && line[sep] != ':')
      ++sep;
    const auto slot = slotNamed(line.substr(0, sep));
    if (!slot) continue;
    std::string_view rest = line.substr(sep);
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    if (const ColourReading r = readColour(rest); r.colour) {
      found.set(*slot, *r.colour);
      any = true;
    }
  }
  return any;
}

bool readTokens(std::string_view text, Found &found) {
  bool any = false;
  const std::string low = lowered(text);
  for (std::size_t slot = 0; slot < 5; ++slot) {
    // The quotes belong to the key; without them "link" would also be found inside "vlink" and
    // "alink".
    const std::string key = "\"" + lowered(slotName(kSlots[slot])) + "\"";
    // Goes on to the next occurrence of the name when the hex value after this one does not read;
    // the first that reads settles the slot.
    for (std::size_t at = 0; (at = low.find(key, at)) != std::string::npos; at += key.size()) {
      const std::size_t open = low.find('{', at);
      const std::size_t hex = low.find("\"hex\"", at);
      if (open == std::string::npos || hex == std::string::npos) break;
      // A missing colon gives npos, from which the search for the quote gives npos again, so the
      // check on q2 catches each of these failures.
      const std::size_t q1 = low.find('"', low.find(':', hex + 5));
      const std::size_t q2 = q1 == std::string::npos ? q1 : low.find('"', q1 + 1);
      if (q2 == std::string::npos) break;
      // Cut from `text`, not from the lowered copy; the quotes themselves stay out.
      if (const ColourReading r = readColour(text.substr(q1 + 1, q2 - q1 - 1)); r.colour) {
        found.set(slot, *r.colour);
        any = true;
        break;
      }
    }
  }
  return any;
}

} // namespace

std::optional<Rgb> legacyColour(std::string_view value) {
  std::string_view v = trimmed(value);
  if (v.empty() || lowered(v) == "transparent") return std::nullopt;
  const std::string low = lowered(v);
  const auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
  // Only a value made of letters alone is tried as a name. A word that is no colour name falls
  // through to the digit rule below.
  if (std::all_of(low.begin(), low.end(), letter))
    if (const auto named = parseColour(low)) return named;
  // Times 17 doubles a digit: 'a' is 10, and 170 is 0xAA. So "#123" gives 17, 34, 51, while "123"
  // without the mark goes through the rule below and gives 1, 2, 3.
  if (v.size() == 4 && v[0] == '#' && hexValue(v[1]) >= 0 && hexValue(v[2]) >= 0 &&
      hexValue(v[3]) >= 0)
    return Rgb{static_cast<std::uint8_t>(hexValue(v[1]) * 17),
               static_cast<std::uint8_t>(hexValue(v[2]) * 17),
               static_cast<std::uint8_t>(hexValue(v[3]) * 17)};
  // Anything else, as browsers read it: non-hex characters count as 0, the
  // digits split into three equal parts, each cut to its last eight and then
  // its first two significant digits.
  std::string s;
  // Browsers count UTF-16 units, the bytes here are UTF-8: a four-byte character stands for two
  // units and becomes "00", any other non-ASCII one becomes a single "0". Its continuation bytes
  // are skipped so that they add no digits.
  for (std::size_t i = 0; i < v.size() && s.size() < 128; ++i) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    if (c >= 0xF0) { // a character beyond the Basic Multilingual Plane
      s += "00";
      while (i + 1 < v.size() && (static_cast<unsigned char>(v[i + 1]) & 0xC0) == 0x80)
        ++i;
    } else if (c >= 0x80) {
      s += '0';
      while (i + 1 < v.size() && (static_cast<unsigned char>(v[i + 1]) & 0xC0) == 0x80)
        ++i;
    } else {
      s += static_cast<char>(c);
    }
  }
  // The loop can end at 129 when "00" is added to 127 characters. The cut comes before the '#' is
  // dropped, so the mark counts towards the 128.
  s.resize(std::min<std::size_t>(s.size(), 128));
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  for (char &c : s)
    if (hexValue(c) < 0) c = '0';
  // Also fills an empty string: "#" alone becomes "000" and so black. "zebra" turns into "0eb0a",
  // is padded to "0eb0a0" and gives 14, 176, 160.
  while (s.empty() || s.size() % 3 != 0)
    s += '0';
  std::size_t len = s.size() / 3;
  std::array<std::string, 3> parts{s.substr(0, len), s.substr(len, len), s.substr(2 * len, len)};
  if (len > 8) {
    for (std::string &p : parts)
      p = p.substr(len - 8);
    len = 8;
  }
  // A leading zero goes only when all three parts have one, which keeps them the same length:
  // "001002003" becomes 01, 02, 03.
  while (len > 2 && parts[0][0] == '0' && parts[1][0] == '0' && parts[2][0] == '0') {
    for (std::string &p : parts)
      p.erase(0, 1);
    --len;
  }
  // What is still longer keeps its first two digits: "#1234567890" is padded to 1234, 5678, 9000
  // and gives 12, 56, 90 in hex.
  if (len > 2)
    for (std::string &p : parts)
      p.resize(2);
  // Parts have one or two digits by now, all of them hex, so the value is at most 255 and fits the
  // cast.
  const auto channel = [](const std::string &p) {
    int v = 0;
    for (const char c : p)
      v = v * 16 + hexValue(c);
    return static_cast<std::uint8_t>(v);
  };
  return Rgb{channel(parts[0]), channel(parts[1]), channel(parts[2])};
}

PageColoursRead readPageColours(std::string_view text, Rgb back) {
  // Reads at most the first 1,048,576 bytes. The cut may fall inside a tag or rule, which the
  // readers treat like any text that ends early.
  if (text.size() > (1u << 20)) text = text.substr(0, 1u << 20);
  {
    // A BODY tag with even one readable colour hides a style block in the same text. A tag with
    // none returns false, and the next form gets its turn.
    Found f;
    if (readBodyTag(text, f)) return f.result("a BODY tag", back);
  }
  {
    Found f;
    if (readTokens(text, f)) return f.result("design tokens", back);
  }
  {
    Found f;
    if (readCss(text, f)) return f.result("CSS", back);
  }
  {
    Found f;
    if (readHexList(text, f)) return f.result("a hex list", back);
  }
  return {};
}

} // namespace tintwell
