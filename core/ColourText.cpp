/*
 * Turns a CSS colour string into an 8-bit sRGB colour with an alpha, or into a reason why it can't
 * be one. The text is first cut into tokens; a recursive descent parser then walks them and builds
 * a colour in the space it was written in, with NaN standing for a component given as none.
 * Conversion to sRGB and rounding to 8 bits wait until the very end, so relative colours and mixes
 * nest without picking up rounding errors. Failure travels up as an empty optional, while the
 * reason is kept aside in the parser. Position, nesting depth and the current channel keywords are
 * shared by the parsing methods.
 */
#include "ColourText.h"

#include "ColourSpace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace tintwell {

namespace {

struct NamedColour {
  std::string_view name;
  // Red sits in the top byte of the three, blue in the lowest; colourAt() takes them apart with
  // shifts, so orange, 0xFFA500, gives 255, 165, 0.
  std::uint32_t rrggbb;
};

// The CSS named colours, sorted by name.
constexpr std::array<NamedColour, 148> kNamedColours{{
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
}};

// namedColour() searches this table by halves, which finds nothing reliable in an unsorted one. A
// name added out of place stops the build here.
static_assert(std::is_sorted(kNamedColours.begin(), kNamedColours.end(),
                             [](const NamedColour &a, const NamedColour &b) {
                               return a.name < b.name;
                             }));

// Colours whose value the user's system decides.
constexpr std::array<std::string_view, 21> kSystemColours{
    "accentcolor",    "accentcolortext", "activetext",       "buttonborder", "buttonface",
    "buttontext",     "canvas",          "canvastext",       "field",        "fieldtext",
    "graytext",       "highlight",       "highlighttext",    "linktext",     "mark",
    "marktext",       "selecteditem",    "selecteditemtext", "visitedtext",  "activeborder",
    "buttonhighlight"};

// The key must already be lower case, as the table is; identifiers come out of tokens() that way.
std::optional<std::uint32_t> namedColour(std::string_view key) {
  const auto before = [](const NamedColour &c, std::string_view k) { return c.name < k; };
  const auto it = std::lower_bound(kNamedColours.begin(), kNamedColours.end(), key, before);
  // lower_bound gives the first name not less than the key, which need not be the key: "bluf"
  // lands on "brown". The comparison turns such a near hit into no result.
  if (it == kNamedColours.end() || it->name != key) return std::nullopt;
  return it->rrggbb;
}

// Changes ASCII letters and nothing else, whatever the locale, so the bytes of a UTF-8 sequence
// pass through untouched.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool isNameStart(char c) {
  // Bytes from 0x80 up count as letters, so non-ASCII text forms ordinary names, which then match
  // no keyword. The cast is needed because plain char may be signed and would make those bytes
  // negative.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
constexpr bool isNameChar(char c) {
  return isNameStart(c) || isDigit(c) || c == '-';
}

// --- tokens ------------------------------------------------------------------

enum class Tok : std::uint8_t {
  Ident,     // name, lower case
  Function,  // name, lower case, "(" eaten
  Number,    // value
  Percent,   // value
  Dimension, // value and unit (name, lower case)
  Hash,      // name: what follows "#", as written
  Comma,
  Slash,
  Delim, // + - * and anything else: ch
  Open,
  Close,
  Space,
  End,
};

struct Token {
  // Left implicit, with defaults for all arguments, so that a bare kind such as {Tok::Comma} can
  // be pushed as a whole token.
  Token(Tok k = Tok::End, std::string n = {}, double v = 0, char c = 0)
      : kind(k), name(std::move(n)), value(v), ch(c) {}
  Tok kind = Tok::End;
  std::string name;
  double value = 0;
  char ch = 0;
};

// Splits CSS text into tokens; nothing when it holds something no colour
// can (a string, an escape, an unclosed comment).
std::optional<std::vector<Token>> tokens(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  // Reads from i and moves it past the name, unlike the two tests below, which look ahead without
  // moving anything.
  const auto name = [&]() {
    std::string n;
    while (i < s.size() && isNameChar(s[i]))
      n += lower(s[i++]);
    return n;
  };
  // A sign belongs to the number when digits, or a point and a digit, follow it: "-2", "+.5". A
  // lone "-" or "." is not a number and ends up as a Delim.
  const auto startsNumber = [&](std::size_t at) {
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    return at < s.size() &&
           (isDigit(s[at]) || (s[at] == '.' && at + 1 < s.size() && isDigit(s[at + 1])));
  };
  // "-x" and "--x" start names, "-2" and a lone "-" do not.
  const auto startsName = [&](std::size_t at) {
    if (at < s.size() && s[at] == '-') {
      ++at;
      if (at < s.size() && s[at] == '-') return true;
    }
    return at < s.size() && isNameStart(s[at]);
  };
  while (i < s.size()) {
    const char c = s[i];
    if (isBlank(c) || (c == '/' && i + 1 < s.size() && s[i + 1] == '*')) {
      while (i < s.size()) {
        if (isBlank(s[i])) {
          ++i;
        } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          const std::size_t close = s.find("*/", i + 2);
          if (close == std::string_view::npos) return std::nullopt;
          i = close + 2;
        } else {
          break;
        }
      }
      // Blanks and comments in a row give one Space between them, however many there are. The
      // parser sees that there was a gap, not how wide it was.
      if (out.empty() || out.back().kind != Tok::Space) out.push_back({Tok::Space});
      continue;
    }
    // Numbers are tried before names and single characters, so that the sign in "1 -2" goes to the
    // 2. The parser then sees two numbers rather than a subtraction.
    if (startsNumber(i)) {
      const std::size_t from = i;
      if (s[i] == '+' || s[i] == '-') ++i;
      while (i < s.size() && isDigit(s[i]))
        ++i;
      // The point is taken only with a digit after it; in "1." the number ends at the 1 and the
      // point becomes a Delim.
      if (i + 1 < s.size() && s[i] == '.' && isDigit(s[i + 1])) {
        ++i;
        while (i < s.size() && isDigit(s[i]))
          ++i;
      }
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // Looks ahead with j and moves i only once a digit is found. "1e3" is thus 1000, while in
        // "1em" the e is left for the unit.
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
          i = j;
          while (i < s.size() && isDigit(s[i]))
            ++i;
        }
      }
      std::string_view text = s.substr(from, i - from);
      const bool negative = text.front() == '-';
      // from_chars accepts no leading "+", so either sign is cut off here and a minus is put back
      // when the token is made.
      if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
      double v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      // from_chars leaves v alone when the value doesn't fit a double, so one is chosen by the
      // sign of the exponent: 1e-999 becomes 0 and 1e999 infinity. Later steps clamp or replace an
      // infinity where they need a finite value.
      if (ec == std::errc::result_out_of_range) {
        const std::size_t e = text.find_first_of("eE");
        v = e != std::string_view::npos && text.size() > e + 1 && text[e + 1] == '-'
                ? 0.0
                : std::numeric_limits<double>::infinity();
      } else if (ec != std::errc()) {
        return std::nullopt;
      }
      Token t{Tok::Number, {}, negative ? -v : v};
      // What touches the number decides its kind: "50%" is a Percent, "50deg" a Dimension, but "50
      // deg" is a Number, a Space and an Ident.
      if (i < s.size() && s[i] == '%') {
        ++i;
        t.kind = Tok::Percent;
      } else if (startsName(i)) {
        t.kind = Tok::Dimension;
        t.name = name();
      }
      out.push_back(std::move(t));
      continue;
    }
    if (startsName(i)) {
      Token t{Tok::Ident, name()};
      // The bracket must touch the name. "rgb (" gives an Ident and an Open, which colourAt()
      // doesn't take for a function.
      if (i < s.size() && s[i] == '(') {
        ++i;
        t.kind = Tok::Function;
      }
      out.push_back(std::move(t));
      continue;
    }
    ++i;
    switch (c) {
    case '#': {
      Token t{Tok::Hash};
      // The digits aren't checked here, and letters keep their case; hex() deals with both.
      while (i < s.size() && isNameChar(s[i]))
        t.name += s[i++];
      if (t.name.empty()) return std::nullopt;
      out.push_back(std::move(t));
      break;
    }
    case ',': out.push_back({Tok::Comma}); break;
    case '/': out.push_back({Tok::Slash}); break;
    case '(': out.push_back({Tok::Open}); break;
    case ')': out.push_back({Tok::Close}); break;
    case '"':
    case '\'':
    case '\\': return std::nullopt;
    // Characters with no meaning of their own are kept rather than refused, and the parser fails
    // when it meets one where it expects something else.
    default: out.push_back({Tok::Delim, {}, 0, c});
    }
  }
  return out;
}

// --- values ------------------------------------------------------------------

// A number as a math function computes it: a plain number, a percentage or
// an angle (in degrees).
enum class Kind : std::uint8_t { Number, Percent, Angle };
struct Quantity {
  Quantity(double value = 0, Kind k = Kind::Number) : v(value), kind(k) {}
  double v = 0;
  Kind kind = Kind::Number;
};

// A colour before it becomes 8-bit sRGB: its space, its components (NaN
// where a component is none) and its alpha (NaN for none).
struct Colour {
  ColourSpace space = ColourSpace::Srgb;
  // The units are those of the space as ColourSpace lists them, so sRGB is 0..1 here, not 0..255.
  Components c{};
  double alpha = 1;
};

bool isNone(double v) {
  return std::isnan(v);
}
double orZero(double v) {
  return std::isnan(v) ? 0.0 : v;
}

// NaN compares unequal even to itself, so a test with == kNone would never hold; isNone() is the
// way to ask.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Where the parse ran into something that needs a document.
struct Refused {
  ColourRefusal why;
};

// The channel keywords of a relative colour and their values.
struct Channels {
  // Index i here goes with index i in values. The views point at string literals, so copying this
  // struct is cheap and leaves nothing dangling.
  std::array<std::string_view, 4> names; // the last is "alpha"
  // In the units the function itself is written in: rgb() gives 0..255 for its three, color()
  // roughly 0..1, and alpha is 0..1 in either.
  std::array<double, 4> values{};
};

// A recursive descent parser for a single use: position and refusal are never reset, so each text
// needs a new one. A method that reads a function starts just after its "(", which is part of the
// Function token, and takes the closing bracket itself.
class Parser {
public:
  // The End token put on the back is what lets peek() and skipSpace() go without a bounds check,
  // even for an empty text.
  explicit Parser(std::vector<Token> t) : t_(std::move(t)) { t_.push_back({Tok::End}); }

  std::optional<Colour> whole() {
    skipSpace();
    auto c = colour();
    skipSpace();
    // Tokens left over after a complete colour make the whole text invalid, so "red blue" is not
    // read as red.
    if (!c || peek().kind != Tok::End) return std::nullopt;
    return c;
  }

  // Worth reading only after whole() has returned nothing. It stays at NotAColour unless something
  // was recognised but couldn't be worked out here.
  ColourRefusal refusal = ColourRefusal::NotAColour;

private:
  std::vector<Token> t_;
  std::size_t at_ = 0;
  // Points at a local of the method reading the relative colour, so that method puts the earlier
  // value back before it can return.
  const Channels *channels_ = nullptr; // inside a relative colour
  // How deep functions and brackets may nest: far more than any colour needs.
  static constexpr int kMaxDepth = 32;
  int depth_ = 0;

  const Token &peek() const { return t_[at_]; }
  // Stops at End instead of stepping past it. The reference stays good through later parsing,
  // because the tokens aren't changed after construction.
  const Token &next() { return t_[at_ < t_.size() - 1 ? at_++ : at_]; }
  void skipSpace() {
    while (peek().kind == Tok::Space)
      ++at_;
  }
  // Skips blanks in front even when it then returns false, and blanks behind when it returns true.
  // Callers that care about a blank must save at_ first or look at the token before it.
  bool eat(Tok k) {
    skipSpace();
    if (peek().kind != k) return false;
    ++at_;
    skipSpace();
    return true;
  }
  bool eatIdent(std::string_view n) {
    skipSpace();
    if (peek().kind != Tok::Ident || peek().name != n) return false;
    ++at_;
    skipSpace();
    return true;
  }
  // Keeps the first reason given, so a later failure on the way out can't replace it. It returns
  // nullopt so that callers can refuse and leave in one statement.
  std::nullopt_t refuse(ColourRefusal why) {
    if (refusal == ColourRefusal::NotAColour) refusal = why;
    return std::nullopt;
  }

  // --- math ---------------------------------------------------------------
  static bool isMathFunction(const std::string &n) {
    // A name listed here also needs its case in math(), which returns nothing for a name it has no
    // case for.
    static constexpr std::array<std::string_view, 20> kMath{
        "calc", "min", "max",  "clamp", "abs",  "sign",  "round", "mod",  "rem",   "sin",
        "cos",  "tan", "asin", "acos",  "atan", "atan2", "pow",   "sqrt", "hypot", "exp"};
    return std::find(kMath.begin(), kMath.end(), n) != kMath.end() || n == "log";
  }

  std::optional<Quantity> unit(double v, const std::string &u) {
    // Angles all become degrees, so later code needs to know just one unit: 100grad and 0.25turn
    // are both 90.
    if (u == "deg") return Quantity{v, Kind::Angle};
    if (u == "rad") return Quantity{v * 180.0 / std::numbers::pi, Kind::Angle};
    if (u == "grad") return Quantity{v * 0.9, Kind::Angle};
    if (u == "turn") return Quantity{v * 360.0, Kind::Angle};
    // Lengths and the like: font-relative ones need a document, and none
    // is a colour component anyway.
    return refuse(ColourRefusal::NeedsDocument);
  }

  // A value inside a math function.
  std::optional<Quantity> term() {
    skipSpace();
    const Token &tk = next();
    switch (tk.kind) {
    case Tok::Number: return Quantity{tk.value};
    case Tok::Percent: return Quantity{tk.value, Kind::Percent};
    case Tok::Dimension: return unit(tk.value, tk.name);
    case Tok::Open: {
      // Brackets, math functions and colours add to the same counter, so mixing the three can't
      // get round the limit on recursion.
      if (++depth_ > kMaxDepth) return std::nullopt;
      auto q = sum();
      --depth_;
      if (!q || !eat(Tok::Close)) return std::nullopt;
      return q;
    }
    case Tok::Function:
      if (isMathFunction(tk.name)) return math(tk.name);
      if (tk.name == "var" || tk.name == "env" || tk.name == "attr")
        return refuse(ColourRefusal::NeedsDocument);
      return std::nullopt;
    case Tok::Ident: {
      if (tk.name == "e") return Quantity{std::numbers::e};
      if (tk.name == "pi") return Quantity{std::numbers::pi};
      if (tk.name == "infinity") return Quantity{std::numeric_limits<double>::infinity()};
      // The tokeniser keeps a leading minus with the name, so this arrives as one identifier and
      // not as a "-" and a name.
      if (tk.name == "-infinity") return Quantity{-std::numeric_limits<double>::infinity()};
      if (tk.name == "nan") return Quantity{kNone};
      // Lets calc(r / 2) work inside a relative colour. Channel names mean nothing elsewhere,
      // where channels_ is null.
      if (channels_)
        for (std::size_t i = 0; i < 4; ++i)
          if (channels_->names[i] == tk.name) return Quantity{orZero(channels_->values[i])};
      return std::nullopt;
    }
    default: return std::nullopt;
    }
  }

  // Multiplication and division, from left to right, one level below sum(), which is how they bind
  // tighter than "+" and "-".
  std::optional<Quantity> product() {
    auto a = term();
    if (!a) return std::nullopt;
    for (;;) {
      const std::size_t mark = at_;
      skipSpace();
      const Token &op = peek();
      if (!(op.kind == Tok::Slash || (op.kind == Tok::Delim && op.ch == '*'))) {
        // The blank skipped while looking for an operator is given back, because sum() needs to
        // see it before a "+" or "-".
        at_ = mark;
        return a;
      }
      ++at_;
      const auto b = term();
      if (!b) return std::nullopt;
      if (op.kind == Tok::Slash) {
        // A quantity over one of its own kind is a plain number.
        if (b->kind != Kind::Number && b->kind != a->kind) return std::nullopt;
        if (b->kind != Kind::Number) a->kind = Kind::Number;
        a->v /= b->v;
      } else {
        // At least one side of a product must be a plain number, and the result takes the kind of
        // the other: 2 * 30deg is 60deg, while 30deg * 2deg is refused.
        if (a->kind != Kind::Number && b->kind != Kind::Number) return std::nullopt;
        a->kind = a->kind == Kind::Number ? b->kind : a->kind;
        a->v *= b->v;
      }
    }
  }

  std::optional<Quantity> sum() {
    auto a = product();
    if (!a) return std::nullopt;
    for (;;) {
      // "+" and "-" need blanks around them; "1 -2" is two numbers.
      // (A closing bracket before may have taken the blank already.)
      const bool blankBefore =
          peek().kind == Tok::Space || (at_ > 0 && t_[at_ - 1].kind == Tok::Space);
      // No blank means no operator can follow, so the sum ends here. In "(1) + 2" the bracket's
      // eat() has taken the blank, which is why the token before is looked at too.
      if (!blankBefore) return a;
      const std::size_t mark = at_;
      skipSpace();
      const Token &op = peek();
      if (op.kind != Tok::Delim || (op.ch != '+' && op.ch != '-')) {
        at_ = mark;
        return a;
      }
      const char sign = op.ch;
      ++at_;
      // The blank after the sign is required as well: "1 + 2" is a sum, "1 +(2)" is an error.
      if (peek().kind != Tok::Space) return std::nullopt;
      const auto b = product();
      // Kinds don't mix in a sum: 50% + 10 is refused, since what the percentage refers to isn't
      // known at this point.
      if (!b || b->kind != a->kind) return std::nullopt;
      a->v = sign == '+' ? a->v + b->v : a->v - b->v;
    }
  }

  std::optional<std::vector<Quantity>> arguments() {
    std::vector<Quantity> args;
    for (;;) {
      auto q = sum();
      if (!q) return std::nullopt;
      args.push_back(*q);
      // Takes the closing bracket of the function as well, so math() has nothing left to read.
      if (eat(Tok::Close)) return args;
      if (!eat(Tok::Comma)) return std::nullopt;
    }
  }

  // Reads the arguments first and checks their number and kinds per function afterwards. The
  // caller has already taken the Function token and made sure with isMathFunction() that the name
  // is known.
  std::optional<Quantity> math(const std::string &fn) {
    if (++depth_ > kMaxDepth) return std::nullopt;
    auto args = arguments();
    --depth_;
    if (!args || args->empty()) return std::nullopt;
    std::vector<Quantity> &a = *args;
    // The first argument sets the kind of the result for the functions that keep one, such as min,
    // clamp and abs.
    const Kind kind = a[0].kind;
    const auto ofKind = [&](const Quantity &q) { return q.kind == kind; };
    const bool sameKind = std::all_of(a.begin(), a.end(), ofKind);
    const auto one = [&](double v) { return Quantity{v, Kind::Number}; };
    const auto radians = [&](const Quantity &q) {
      return q.kind == Kind::Angle ? q.v * std::numbers::pi / 180.0 : q.v;
    };
    const auto degrees = [&](double r) {
      return Quantity{r * 180.0 / std::numbers::pi, Kind::Angle};
    };
    if (fn == "calc") return a.size() == 1 ? std::optional(a[0]) : std::nullopt;
    if (fn == "min" || fn == "max") {
      if (!sameKind) return std::nullopt;
      Quantity r = a[0];
      // NaN is tested for by hand because std::min and std::max give a different answer depending
      // on which argument is the NaN. Here one NaN makes the whole result NaN.
      for (const Quantity &q : a)
        r.v = std::isnan(q.v) || std::isnan(r.v) ? kNone
              : fn == "min"                      ? std::min(r.v, q.v)
                                                 : std::max(r.v, q.v);
      return r;
    }
    if (fn == "clamp") {
      if (a.size() != 3 || !sameKind) return std::nullopt;
      // The lower bound is applied last and so wins when the bounds cross: clamp(10, 5, 2) takes
      // min(5, 2) = 2, then max(10, 2) = 10.
      return Quantity{std::max(a[0].v, std::min(a[1].v, a[2].v)), kind};
    }
    if (a.size() == 1) {
      const double v = a[0].v;
      if (fn == "abs") return Quantity{std::abs(v), kind};
      // Zero and NaN are handed back as they are, which keeps the sign of a negative zero.
      if (fn == "sign") return one(v > 0 ? 1.0 : v < 0 ? -1.0 : v);
      if (fn == "sin" || fn == "cos" || fn == "tan") {
        // An angle is turned from degrees into radians and a plain number is taken as radians
        // already, so sin(30deg) is 0.5. A percentage is neither.
        if (kind == Kind::Percent) return std::nullopt;
        const double r = radians(a[0]);
        return one(fn == "sin" ? std::sin(r) : fn == "cos" ? std::cos(r) : std::tan(r));
      }
      if (kind != Kind::Number) return std::nullopt;
      if (fn == "asin") return degrees(std::asin(v));
      if (fn == "acos") return degrees(std::acos(v));
      if (fn == "atan") return degrees(std::atan(v));
      if (fn == "sqrt") return one(std::sqrt(v));
      if (fn == "exp") return one(std::exp(v));
      if (fn == "log") return one(std::log(v));
      if (fn == "round") return one(std::round(v));
      if (fn == "hypot") return Quantity{std::abs(v), kind};
      return std::nullopt;
    }
    if (a.size() == 2 && sameKind) {
      const double x = a[0].v, y = a[1].v;
      // The result takes the sign of y, where rem below takes that of x: mod(-10, 3) is -10 - 3 *
      // -4 = 2, rem(-10, 3) is -1.
      if (fn == "mod") return Quantity{x - y * std::floor(x / y), kind};
      if (fn == "rem") return Quantity{std::fmod(x, y), kind};
      // Rounds to the nearest multiple of y: for round(7, 5), 7 / 5 = 1.4 goes to 1, which gives
      // 5.
      if (fn == "round") return Quantity{std::round(x / y) * y, kind};
      if (fn == "atan2") return degrees(std::atan2(x, y));
      if (fn == "hypot") return Quantity{std::hypot(x, y), kind};
      if (fn == "pow" && kind == Kind::Number) return one(std::pow(x, y));
      if (fn == "log" && kind == Kind::Number) return one(std::log(x) / std::log(y));
    }
    if (fn == "hypot" && sameKind) {
      double s = 0;
      for (const Quantity &q : a)
        s += q.v * q.v;
      return Quantity{std::sqrt(s), kind};
    }
    return std::nullopt;
  }

  // --- components -----------------------------------------------------------
  // One component: a number, a percentage, an angle, none, a math function or
  // (in a relative colour) a channel keyword. `none` comes back as NaN with
  // kind Number; a math function's NaN comes back as 0.
  std::optional<Quantity> component() {
    skipSpace();
    const Token &tk = peek();
    if (tk.kind == Tok::Ident && tk.name == "none") {
      ++at_;
      return Quantity{kNone};
    }
    if (tk.kind == Tok::Ident && channels_) {
      for (std::size_t i = 0; i < 4; ++i)
        if (channels_->names[i] == tk.name) {
          ++at_;
          return Quantity{channels_->values[i]};
        }
    }
    if (tk.kind == Tok::Function && isMathFunction(tk.name)) {
      ++at_;
      auto q = math(tk.name);
      // Without this, a NaN out of a calculation such as 0 / 0 would be taken for none further on.
      if (q && std::isnan(q->v)) q->v = 0;
      return q;
    }
    // Stops identifiers before term(), which would accept constants such as pi. Those are meant
    // for use inside a math function.
    if (tk.kind == Tok::Ident) return std::nullopt;
    // One term and no more, so the "/" in "1 2 3 / 50%" is left over to introduce the alpha and
    // isn't read as a division.
    return term();
  }

  // Reads components until ")" or "/": up to `count` of them, blank-separated.
  struct Modern {
    std::array<Quantity, 3> c;
    Quantity alpha{1.0};
  };

  std::optional<Modern> modernComponents(const Channels *channels) {
    Modern m;
    // A relative colour that gives no alpha keeps that of its origin; otherwise alpha is 1. The
    // argument is used for this default alone, as keywords are looked up through channels_.
    if (channels) m.alpha = Quantity{channels->values[3]};
    for (Quantity &q : m.c) {
      auto v = component();
      if (!v) return std::nullopt;
      q = *v;
    }
    if (eat(Tok::Slash)) {
      auto a = component();
      if (!a || a->kind == Kind::Angle) return std::nullopt;
      m.alpha = *a;
    }
    // Exactly three components are needed: a fourth, or a comma between them, leaves a token here
    // that isn't ")".
    if (!eat(Tok::Close)) return std::nullopt;
    return m;
  }

  static double alphaOf(const Quantity &q) {
    // None must be let through before the clamp, since it has to reach color-mix() as none. Other
    // values end up in 0..1, so 150% is 1.
    if (isNone(q.v)) return kNone;
    const double v = q.kind == Kind::Percent ? q.v / 100 : q.v;
    return std::clamp(v, 0.0, 1.0);
  }

  // A number or a percentage of `full`; nothing for an angle.
  static std::optional<double> scaled(const Quantity &q, double full) {
    if (q.kind == Kind::Angle) return std::nullopt;
    if (isNone(q.v)) return kNone;
    // A percentage is a share of `full`, a number is taken as it stands: with a full of 125, 50%
    // gives 62.5 and 50 gives 50.
    return q.kind == Kind::Percent ? q.v / 100 * full : q.v;
  }

  // Brings a plain number (taken as degrees) or an angle into 0 <= h < 360. Infinity has no
  // remainder and becomes 0.
  static std::optional<double> hue(const Quantity &q) {
    if (q.kind == Kind::Percent) return std::nullopt;
    if (isNone(q.v)) return kNone;
    if (!std::isfinite(q.v)) return 0.0;
    double h = std::fmod(q.v, 360.0);
    // fmod keeps the sign of its argument, so -30 comes back as -30 and is moved to 330.
    if (h < 0) h += 360.0;
    // A tiny negative such as -1e-20 becomes exactly 360 when 360 is added, as a double can't hold
    // the difference. That is the case caught here.
    return h >= 360.0 ? 0.0 : h;
  }

  // The origin of a relative colour, in `space`, as channel values.
  std::optional<Colour> origin(ColourSpace space) {
    // Colours that were really read have an alpha of 0 or more, so callers can test alpha >= 0 to
    // tell the two cases apart.
    if (!eatIdent("from")) return Colour{space, {}, -1}; // alpha -1: no origin
    auto o = colour();
    if (!o) return std::nullopt;
    skipSpace();
    Colour c{space,
             convertColour(o->space, {orZero(o->c[0]), orZero(o->c[1]), orZero(o->c[2])}, space),
             orZero(o->alpha)};
    // convertColour gives a grey a NaN hue. As a channel value it has to be a number, so that h
    // can be used in calculations.
    if (const int h = hueIndex(space); h >= 0 && std::isnan(c.c[h])) c.c[h] = 0;
    return c;
  }

  // The scale is for the three components; alpha stays 0..1 whatever it is.
  static Channels channelsOf(const Colour &c, std::array<std::string_view, 3> names,
                             double scale = 1) {
    return {{names[0], names[1], names[2], "alpha"},
            {c.c[0] * scale, c.c[1] * scale, c.c[2] * scale, c.alpha}};
  }

  // rgb(), rgba()
  std::optional<Colour> rgb() {
    auto o = origin(ColourSpace::Srgb);
    if (!o) return std::nullopt;
    const bool relative = o->alpha >= 0;
    // Channels are offered as 0..255 and toUnit divides by 255 again. With a red of 255, calc(r /
    // 2) gives 127.5 and then 0.5.
    const Channels ch = channelsOf(*o, {"r", "g", "b"}, 255);
    // A relative colour keeps channels outside 0..255, as color(srgb) does,
    // so that a colour outside sRGB survives the trip through it.
    const auto toUnit = [relative](const Quantity &q) -> std::optional<double> {
      if (q.kind == Kind::Angle) return std::nullopt;
      if (isNone(q.v)) return kNone;
      const double v = q.kind == Kind::Percent ? q.v / 100 : q.v / 255;
      return relative ? v : std::clamp(v, 0.0, 1.0);
    };
    if (!relative) {
      // The legacy form: commas, three numbers or three percentages.
      const std::size_t mark = at_;
      // Whether this is the comma form shows only after the first component, so that one is read
      // on trial. Without a comma behind it, at_ goes back to mark and the blank-separated form
      // reads it again.
      auto first = component();
      if (first && eat(Tok::Comma)) {
        const auto legacy = legacyRest(*first);
        if (!legacy) return std::nullopt;
        const auto &[c, alpha] = *legacy;
        // None isn't allowed between commas, and numbers don't mix with percentages. Angles are
        // refused here too, so toUnit below has a value for all three.
        for (const Quantity &q : c)
          if (isNone(q.v) || q.kind != c[0].kind || q.kind == Kind::Angle) return std::nullopt;
        if (isNone(alpha.v) || alpha.kind == Kind::Angle) return std::nullopt;
        return Colour{
            ColourSpace::Srgb, {*toUnit(c[0]), *toUnit(c[1]), *toUnit(c[2])}, alphaOf(alpha)};
      }
      at_ = mark;
    }
    const Channels *outer = channels_;
    channels_ = relative ? &ch : nullptr;
    const auto m = modernComponents(relative ? &ch : nullptr);
    // Put back before the result is looked at, so a failed read doesn't leave channels_ pointing
    // at ch after it is gone.
    channels_ = outer;
    if (!m) return std::nullopt;
    Colour c{ColourSpace::Srgb, {}, alphaOf(m->alpha)};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto v = toUnit(m->c[i]);
      if (!v) return std::nullopt;
      c.c[i] = *v;
    }
    return c;
  }

  // The rest of a legacy (comma) form after its first component and comma: two more
  // components, an alpha if a comma follows, and the closing bracket.
  struct Legacy {
    std::array<Quantity, 3> c;
    Quantity alpha{1.0};
  };
  std::optional<Legacy> legacyRest(const Quantity &first) {
    // The caller has read the first component and its comma, which it needed to recognise the
    // form.
    Legacy l{{first}};
    for (std::size_t i = 1; i < 3; ++i) {
      auto v = component();
      // The comma is required between the second and third components; after the third it is
      // optional, as it then announces an alpha.
      if (!v || (i < 2 && !eat(Tok::Comma))) return std::nullopt;
      l.c[i] = *v;
    }
    if (eat(Tok::Comma)) {
      auto a = component();
      if (!a) return std::nullopt;
      l.alpha = *a;
    }
    if (!eat(Tok::Close)) return std::nullopt;
    return l;
  }

  // hsl(), hsla(), hwb()
  std::optional<Colour> hslOrHwb(ColourSpace space) {
    auto o = origin(space);
    if (!o) return std::nullopt;
    const bool relative = o->alpha >= 0;
    const Channels ch =
        channelsOf(*o, space == ColourSpace::Hsl ? std::array<std::string_view, 3>{"h", "s", "l"}
                                                 : std::array<std::string_view, 3>{"h", "w", "b"});
    // hwb() has no comma form, and a relative colour has none either, so both go straight to the
    // blank-separated one.
    if (!relative && space == ColourSpace::Hsl) {
      const std::size_t mark = at_;
      auto first = component();
      if (first && eat(Tok::Comma)) {
        const auto legacy = legacyRest(*first);
        if (!legacy) return std::nullopt;
        const auto &[c, alpha] = *legacy;
        // With commas, the last two must be percentages, unlike the form below, where scaled()
        // also takes plain numbers: there 50 and 50% mean the same.
        if (isNone(c[0].v) || c[1].kind != Kind::Percent || c[2].kind != Kind::Percent ||
            isNone(c[1].v) || isNone(c[2].v) || isNone(alpha.v) || alpha.kind == Kind::Angle)
          return std::nullopt;
        const auto h = hue(c[0]);
        if (!h) return std::nullopt;
        return Colour{space, {*h, std::max(c[1].v, 0.0), c[2].v}, alphaOf(alpha)};
      }
      at_ = mark;
    }
    const Channels *outer = channels_;
    channels_ = relative ? &ch : nullptr;
    const auto m = modernComponents(relative ? &ch : nullptr);
    channels_ = outer;
    if (!m) return std::nullopt;
    const auto h = hue(m->c[0]);
    const auto x = scaled(m->c[1], 100), y = scaled(m->c[2], 100);
    if (!h || !x || !y) return std::nullopt;
    double second = *x;
    // Negative saturation is raised to 0, as in the comma form; there is no upper limit.
    if (space == ColourSpace::Hsl && !isNone(second)) second = std::max(second, 0.0);
    return Colour{space, {*h, second, *y}, alphaOf(m->alpha)};
  }

  // lab(), lch(), oklab(), oklch()
  std::optional<Colour> labLike(ColourSpace space) {
    auto o = origin(space);
    if (!o) return std::nullopt;
    const bool relative = o->alpha >= 0;
    const bool polarForm = space == ColourSpace::Lch || space == ColourSpace::Oklch;
    const bool ok = space == ColourSpace::Oklab || space == ColourSpace::Oklch;
    const Channels ch = channelsOf(*o, polarForm ? std::array<std::string_view, 3>{"l", "c", "h"}
                                                 : std::array<std::string_view, 3>{"l", "a", "b"});
    const Channels *outer = channels_;
    channels_ = relative ? &ch : nullptr;
    const auto m = modernComponents(relative ? &ch : nullptr);
    channels_ = outer;
    if (!m) return std::nullopt;
    // What 100% stands for: in lab() 50% lightness is 50 and 50% of a is 62.5, in oklab() they are
    // 0.5 and 0.2.
    const double lFull = ok ? 1.0 : 100.0;
    const double abFull = ok ? 0.4 : 125.0, cFull = ok ? 0.4 : 150.0;
    auto l = scaled(m->c[0], lFull);
    if (!l) return std::nullopt;
    // Lightness is held within its range, and chroma below is kept from going negative. The a and
    // b values are not limited, so colours outside sRGB survive.
    if (!isNone(*l)) l = std::clamp(*l, 0.0, lFull);
    if (polarForm) {
      auto c = scaled(m->c[1], cFull);
      const auto h = hue(m->c[2]);
      if (!c || !h) return std::nullopt;
      if (!isNone(*c)) c = std::max(*c, 0.0);
      return Colour{space, {*l, *c, *h}, alphaOf(m->alpha)};
    }
    const auto a = scaled(m->c[1], abFull), b = scaled(m->c[2], abFull);
    if (!a || !b) return std::nullopt;
    return Colour{space, {*l, *a, *b}, alphaOf(m->alpha)};
  }

  // color()
  std::optional<Colour> colorFunction() {
    std::optional<Colour> from;
    // origin() can't be used here: the space to convert to is written after the origin colour, so
    // the conversion has to wait until it has been read.
    if (eatIdent("from")) {
      from = colour();
      if (!from) return std::nullopt;
    }
    skipSpace();
    const Token &tk = next();
    const auto space = tk.kind == Tok::Ident ? colourSpaceNamed(tk.name) : std::nullopt;
    // colourSpaceNamed() also knows the spaces color-mix() can use. Those with a hue, and the two
    // Lab ones, have functions of their own and are refused here.
    if (!space || hueIndex(*space) >= 0 || *space == ColourSpace::Lab ||
        *space == ColourSpace::Oklab)
      return std::nullopt;
    const bool xyz = *space == ColourSpace::XyzD50 || *space == ColourSpace::XyzD65;
    Channels ch{};
    if (from) {
      const Colour o{*space,
                     convertColour(from->space,
                                   {orZero(from->c[0]), orZero(from->c[1]), orZero(from->c[2])},
                                   *space),
                     orZero(from->alpha)};
      ch = channelsOf(o, xyz ? std::array<std::string_view, 3>{"x", "y", "z"}
                             : std::array<std::string_view, 3>{"r", "g", "b"});
    }
    const Channels *outer = channels_;
    channels_ = from ? &ch : nullptr;
    const auto m = modernComponents(from ? &ch : nullptr);
    channels_ = outer;
    if (!m) return std::nullopt;
    Colour c{*space, {}, alphaOf(m->alpha)};
    for (std::size_t i = 0; i < 3; ++i) {
      // 100% is 1 in these spaces, XYZ included. Nothing is clamped, as values outside 0..1 are
      // valid colours that the final conversion brings in.
      const auto v = scaled(m->c[i], 1.0);
      if (!v) return std::nullopt;
      c.c[i] = *v;
    }
    return c;
  }

  // color-mix()
  std::optional<Colour> colorMix() {
    ColourSpace space = ColourSpace::Oklab;
    HueWay way = HueWay::Shorter;
    if (eatIdent("in")) {
      skipSpace();
      const Token &tk = next();
      const auto s = tk.kind == Tok::Ident ? colourSpaceNamed(tk.name) : std::nullopt;
      if (!s) return std::nullopt;
      space = *s;
      skipSpace();
      // A word here must be a way round the hue circle, followed by "hue". It is an error in a
      // space with no hue, such as srgb.
      if (peek().kind == Tok::Ident && peek().name != "hue") {
        if (hueIndex(space) < 0) return std::nullopt;
        const std::string w = next().name;
        if (w == "shorter")
          way = HueWay::Shorter;
        else if (w == "longer")
          way = HueWay::Longer;
        else if (w == "increasing")
          way = HueWay::Increasing;
        else if (w == "decreasing")
          way = HueWay::Decreasing;
        else
          return std::nullopt;
        if (!eatIdent("hue")) return std::nullopt;
      }
      if (!eat(Tok::Comma)) return std::nullopt;
    }
    struct Part {
      Colour colour;
      double percent = kNone;
    };
    std::vector<Part> parts;
    for (;;) {
      Part p;
      // Returns true when no percentage is there, leaving p.percent as none, and false only for
      // one that is the wrong kind or outside 0..100.
      const auto percentage = [&]() -> bool {
        skipSpace();
        const Token &tk = peek();
        if (tk.kind != Tok::Percent && !(tk.kind == Tok::Function && isMathFunction(tk.name)))
          return true;
        const auto q = component();
        if (!q || q->kind != Kind::Percent || !(q->v >= 0 && q->v <= 100)) return false;
        p.percent = q->v;
        return true;
      };
      if (!percentage()) return std::nullopt;
      // The percentage may stand on either side of the colour but not on both. A second one is
      // left unread and fails at the comma or bracket.
      const bool before = !isNone(p.percent);
      auto c = colour();
      if (!c) return std::nullopt;
      p.colour = *c;
      if (!before && !percentage()) return std::nullopt;
      parts.push_back(p);
      if (eat(Tok::Close)) break;
      if (!eat(Tok::Comma)) return std::nullopt;
    }
    // Percentages left out share what the others leave of 100%; the mix
    // uses them in proportion, and a total under 100% (or of nothing at
    // all) makes the result that much more transparent.
    double given = 0;
    std::size_t omitted = 0;
    for (const Part &p : parts) {
      if (isNone(p.percent))
        ++omitted;
      else
        given += p.percent;
    }
    // In "red 30%, blue", blue gets the remaining 70. If the given ones reach 100 or more, those
    // left out get 0.
    const double share =
        omitted > 0 ? std::max(100 - given, 0.0) / static_cast<double>(omitted) : 0;
    double total = 0;
    for (Part &p : parts) {
      if (isNone(p.percent)) p.percent = share;
      total += p.percent;
    }
    // Has to come before the all-zero case below changes the total. For 20% and 40% the total is
    // 60, so the scale is 0.6 while the mix itself runs 40 / 60 of the way to the second colour.
    const double alphaScale = total < 100 ? total / 100 : 1.0;
    // With nothing but zeros there are no proportions to go by, so the colours weigh the same.
    // alphaScale is already 0, which makes the result fully transparent.
    if (total == 0) {
      for (Part &p : parts)
        p.percent = 1;
      total = static_cast<double>(parts.size());
    }

    // Every colour in the mixing space; none stays none where the spaces
    // share the component, and a grey's hue is none.
    std::vector<Colour> at;
    for (const Part &part : parts) {
      const Colour &c = part.colour;
      Components v =
          convertColour(c.space, {orZero(c.c[0]), orZero(c.c[1]), orZero(c.c[2])}, space);
      for (std::size_t k = 0; k < 3; ++k) {
        const auto same = analogous(c.space, space, k);
        // The conversion was given 0 in place of none, so its result for this component is
        // replaced. The other colour's value can then stand in for it in mixTwo().
        if (same && isNone(c.c[*same])) v[k] = kNone;
      }
      at.push_back({space, v, c.alpha});
    }
    // More than two colours mix one after another, each into what the ones
    // before it made, in proportion to the weight gathered so far.
    Colour out = at[0];
    // For weights 50, 25 and 25 the second colour goes in with t = 25 / 75 and the third with t =
    // 25 / 100, which leaves shares of 50%, 25% and 25%.
    double gathered = parts[0].percent;
    for (std::size_t i = 1; i < at.size(); ++i) {
      const double w = parts[i].percent;
      // Both weights are 0 when the list starts with colours at 0%. The 0.5 avoids 0 / 0, and a
      // later colour with weight then takes over with t = 1.
      const double t = gathered + w > 0 ? w / (gathered + w) : 0.5;
      out = mixTwo(out, at[i], t, way);
      gathered += w;
    }
    if (!isNone(out.alpha)) out.alpha *= alphaScale;
    return out;
  }

  enum class HueWay { Shorter, Longer, Increasing, Decreasing };

  // Two colours in the same space, t of the way from the first to the
  // second, premultiplied by alpha; a hue goes round the way asked.
  static Colour mixTwo(const Colour &x0, const Colour &x1, double t, HueWay way) {
    const ColourSpace space = x0.space;
    const double a1 = x0.alpha, a2 = x1.alpha;
    // A missing alpha takes that of the other colour. The result is none when both are missing.
    const double alpha1 = isNone(a1) ? (isNone(a2) ? kNone : a2) : a1;
    const double alpha2 = isNone(a2) ? alpha1 : a2;
    const double alpha = isNone(alpha1) ? kNone : alpha1 + (alpha2 - alpha1) * t;
    const int h = hueIndex(space);
    Colour out{space, {}, alpha};
    for (std::size_t k = 0; k < 3; ++k) {
      double x = x0.c[k], y = x1.c[k];
      if (isNone(x) && isNone(y)) {
        out.c[k] = kNone;
        continue;
      }
      // A missing component copies the other colour's, so it doesn't move in the mix. Mixing a
      // grey with a blue in oklch keeps the blue's hue instead of turning towards 0.
      if (isNone(x)) x = y;
      if (isNone(y)) y = x;
      // A hue is an angle and isn't premultiplied. One end is moved up by 360 where needed, so
      // that a straight line between the two runs the way asked.
      if (static_cast<int>(k) == h) {
        double d = y - x;
        switch (way) {
        // From 350 to 10, d is -340, so y becomes 370. Half way is 360, which wraps to 0 below.
        case HueWay::Shorter:
          if (d > 180)
            x += 360;
          else if (d < -180)
            y += 360;
          break;
        // From 10 to 50, d is 40, so x becomes 370 and half way is 210. Equal hues go once round
        // the whole circle.
        case HueWay::Longer:
          if (d > 0 && d < 180)
            x += 360;
          else if (d > -180 && d <= 0)
            y += 360;
          break;
        case HueWay::Increasing:
          if (d < 0) y += 360;
          break;
        case HueWay::Decreasing:
          if (d > 0) x += 360;
          break;
        }
        d = 0;
        // Wraps the result into 0..360 again, as an end may have been moved past 360.
        out.c[k] = std::fmod(x + (y - x) * t + 720.0, 360.0);
        continue;
      }
      // Premultiplied by alpha.
      const double w1 = isNone(alpha1) ? 1 : alpha1, w2 = isNone(alpha2) ? 1 : alpha2;
      const double mixed = x * w1 + (x * 0 + y * w2 - x * w1) * t;
      const double w = w1 + (w2 - w1) * t;
      // Dividing by the mixed alpha undoes the premultiplication. Opaque red half way to
      // transparent has 0.5 for both the weighted red and w, so red stays 1 and doesn't darken.
      // With w at 0 there is nothing to divide by.
      out.c[k] = w == 0 ? mixed : mixed / w;
    }
    return out;
  }

  // Which component of `from` matches component k of `to`, if any: reds,
  // greens, blues, lightness, colourfulness, hue, opposing a and b.
  static std::optional<std::size_t> analogous(ColourSpace from, ColourSpace to, std::size_t k) {
    // Gives components that mean the same thing the same number across spaces, with -1 for one
    // that has no match outside its own space.
    const auto role = [](ColourSpace s, std::size_t i) -> int {
      switch (s) {
      case ColourSpace::Lab:
      case ColourSpace::Oklab: return i == 0 ? 3 : i == 1 ? 6 : 7;
      case ColourSpace::Lch:
      case ColourSpace::Oklch: return i == 0 ? 3 : i == 1 ? 4 : 5;
      case ColourSpace::Hsl: return i == 0 ? 5 : i == 1 ? 4 : -1;
      case ColourSpace::Hwb: return i == 0 ? 5 : -1;
      default: return static_cast<int>(i); // reds, greens, blues (and x, y, z)
      }
    };
    if (from == to) return k; // whiteness and blackness match only themselves
    const int r = role(to, k);
    // Without this, a component marked -1 would match another marked -1 that means something else.
    if (r < 0) return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
      if (role(from, i) == r) return i;
    return std::nullopt;
  }

  std::optional<Colour> hex(const std::string &digits) {
    std::array<int, 8> d{};
    const std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = lower(digits[i]);
      // The token may hold any name character, such as "g" or "-", so the digits are checked one
      // at a time.
      d[i] = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (d[i] < 0) return std::nullopt;
    }
    std::array<double, 4> v{0, 0, 0, 255};
    // One digit stands for a doubled pair, and times 17 does that: a is 10, and 170 is 0xAA. Alpha
    // stays at 255 unless there are 4 or 8 digits.
    for (std::size_t i = 0; i < n / (n <= 4 ? 1 : 2); ++i)
      v[i] = n <= 4 ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1];
    return Colour{ColourSpace::Srgb, {v[0] / 255, v[1] / 255, v[2] / 255}, v[3] / 255};
  }

  std::optional<Colour> colour() {
    // Colours nest through "from" and color-mix(), so the depth is counted here, the one way into
    // colourAt().
    if (++depth_ > kMaxDepth) return std::nullopt;
    auto c = colourAt();
    --depth_;
    return c;
  }

  std::optional<Colour> colourAt() {
    skipSpace();
    const Token tk = next();
    if (tk.kind == Tok::Hash) return hex(tk.name);
    if (tk.kind == Tok::Ident) {
      if (tk.name == "transparent") return Colour{ColourSpace::Srgb, {0, 0, 0}, 0};
      if (tk.name == "currentcolor") return refuse(ColourRefusal::CurrentColour);
      if (const auto v = namedColour(tk.name))
        return Colour{ColourSpace::Srgb,
                      {static_cast<double>(*v >> 16) / 255,
                       static_cast<double>((*v >> 8) & 0xFF) / 255,
                       static_cast<double>(*v & 0xFF) / 255},
                      1};
      // System colours are known names with no fixed value, so they get their own reason. An
      // unknown name falls through as not a colour.
      if (std::find(kSystemColours.begin(), kSystemColours.end(), tk.name) != kSystemColours.end())
        return refuse(ColourRefusal::SystemColour);
      return std::nullopt;
    }
    if (tk.kind != Tok::Function) return std::nullopt;
    const std::string &f = tk.name;
    skipSpace();
    if (f == "rgb" || f == "rgba") return rgb();
    if (f == "hsl" || f == "hsla") return hslOrHwb(ColourSpace::Hsl);
    if (f == "hwb") return hslOrHwb(ColourSpace::Hwb);
    if (f == "lab") return labLike(ColourSpace::Lab);
    if (f == "lch") return labLike(ColourSpace::Lch);
    if (f == "oklab") return labLike(ColourSpace::Oklab);
    if (f == "oklch") return labLike(ColourSpace::Oklch);
    if (f == "color") return colorFunction();
    if (f == "color-mix") return colorMix();
    if (f == "var" || f == "env" || f == "attr" || f == "light-dark")
      return refuse(ColourRefusal::NeedsDocument);
    return std::nullopt;
  }
};

} // namespace

ColourReading readColour(std::string_view text) {
  auto toks = tokens(text);
  if (!toks) return {};
  Parser parser(std::move(*toks));
  const auto c = parser.whole();
  if (!c) return {std::nullopt, parser.refusal};
  // The result needs real numbers, so what is still none at this point counts as 0, and so does a
  // missing alpha.
  const Components srgb = convertColour(
      c->space, {orZero(c->c[0]), orZero(c->c[1]), orZero(c->c[2])}, ColourSpace::Srgb);
  const SrgbResult r = toSrgb8(srgb);
  return {ReadColour{r.rgb, std::clamp(orZero(c->alpha), 0.0, 1.0), r.mapped}, {}};
}

// Blends channel by channel on the 8-bit sRGB values. Black at alpha 0.5 over white gives 127.5,
// which lround takes to 128. Clamping alpha keeps the sum within 0..255, so the cast can't
// overflow.
Rgb shownOver(const ReadColour &c, Rgb back) noexcept {
  const double a = std::clamp(c.alpha, 0.0, 1.0);
  const auto mix = [a](std::uint8_t front, std::uint8_t behind) {
    return static_cast<std::uint8_t>(std::lround(front * a + behind * (1 - a)));
  };
  return {mix(c.rgb.r, back.r), mix(c.rgb.g, back.g), mix(c.rgb.b, back.b)};
}

std::optional<Rgb> parseColour(std::string_view text) {
  const ColourReading r = readColour(text);
  // Callers get a plain Rgb with no room for an alpha, so anything not fully opaque is refused:
  // #ff0000ff is accepted and #ff000080 is not.
  if (!r.colour || r.colour->alpha < 1) return std::nullopt;
  return r.colour->rgb;
}

} // namespace tintwell
