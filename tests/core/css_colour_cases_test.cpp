// Every CSS colour case of the web-platform-tests' parsing files (the table in
// data/css_colour_cases.tsv): each file is a test, and the pass count of each
// is printed.
#include "ColourText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace tintwell;

namespace {

// One row of the table. kind picks the branch in check(), and expected is read only for the kind
// "same".
struct Case {
  std::string kind;
  std::string value;
  std::string expected;
};

// Lets a field hold the tab and newline that otherwise split the table. A backslash before n or t
// gives that control character, before another character gives that character itself, and a lone
// one at the end is kept.
std::string unescaped(const std::string &s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

const std::map<std::string, std::vector<Case>> &cases() {
  // Built on the first call and kept for the whole run. fileNames() already calls this while the
  // tests are being registered, so the table can't be a plain global from elsewhere that may not
  // be initialised yet.
  static const std::map<std::string, std::vector<Case>> table = [] {
    std::map<std::string, std::vector<Case>> t;
    std::ifstream in(TINTWELL_TEST_DATA_DIR "/css_colour_cases.tsv");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::stringstream ss(line);
      std::string field;
      while (std::getline(ss, field, '\t'))
        f.push_back(field);
      // getline gives no last field when a row ends in a tab, and a row may stop early. Padding
      // with empty strings makes f[1] to f[3] valid to read.
      f.resize(4);
      t[f[0]].push_back({f[1], unescaped(f[2]), unescaped(f[3])});
    }
    return t;
  }();
  return table;
}

std::string shown(const ColourReading &r) {
  if (!r.colour) return "refused (" + std::to_string(static_cast<int>(r.refusal)) + ")";
  std::ostringstream s;
  s << '#' << webColour(r.colour->rgb) << " alpha " << r.colour->alpha
    << (r.colour->mapped ? " mapped" : "");
  return s.str();
}

// The failure message for one case, or nothing when it passes.
std::optional<std::string> check(const Case &c) {
  const ColourReading got = readColour(c.value);
  const auto fail = [&](const std::string &why) {
    return "\"" + c.value + "\" (" + c.kind + "): " + why + "; read " + shown(got);
  };
  // Any reason for refusal will do here, while the next two kinds each demand a particular one.
  if (c.kind == "refused") {
    if (got.colour) return fail("should be refused");
  } else if (c.kind == "document") {
    if (got.colour || got.refusal != ColourRefusal::NeedsDocument)
      return fail("should be refused as needing a document");
  } else if (c.kind == "current") {
    if (got.colour || got.refusal != ColourRefusal::CurrentColour)
      return fail("should be refused as currentcolor");
  } else if (c.kind == "accepted") {
    if (!got.colour) return fail("should be a colour");
  } else if (c.kind == "same") {
    const ColourReading want = readColour(c.expected);
    if (!want.colour) return fail("expected \"" + c.expected + "\" does not read");
    if (!got.colour) return fail("should read as " + shown(want));
    // Integer channels must match; values the browser keeps fractional may
    // round either way.
    const int slack = c.expected.rfind("rgb", 0) == 0 ? 0 : 1;
    // A colour with no alpha at all shows nothing, so its channels are not
    // compared (browsers differ in what they keep there).
    const Rgb a = got.colour->rgb, b = want.colour->rgb;
    const bool clear = got.colour->alpha == 0 && want.colour->alpha == 0;
    if ((!clear && (std::abs(a.r - b.r) > slack || std::abs(a.g - b.g) > slack ||
                    std::abs(a.b - b.b) > slack)) ||
        std::abs(got.colour->alpha - want.colour->alpha) > 0.002)
      return fail("should read as \"" + c.expected + "\", " + shown(want));
  }
  return std::nullopt;
}

class CssColourCases : public testing::TestWithParam<std::string> {};

TEST_P(CssColourCases, EveryCaseOfTheFile) {
  const auto &list = cases().at(GetParam());
  std::size_t passed = 0, leftOut = 0;
  for (const Case &c : list) {
    // Counted apart, so that the printed total covers just the cases that were tried.
    if (c.kind == "left-out") {
      ++leftOut;
      continue;
    }
    // ADD_FAILURE doesn't leave the test, so one bad case neither hides the later ones nor spoils
    // the pass count.
    if (const auto message = check(c))
      ADD_FAILURE() << *message;
    else
      ++passed;
  }
  std::cout << GetParam() << ": " << passed << " of " << list.size() - leftOut << " pass, "
            << leftOut << " left out\n";
}

std::vector<std::string> fileNames() {
  std::vector<std::string> names;
  for (const auto &[name, list] : cases())
    names.push_back(name);
  return names;
}

// GoogleTest takes only letters, digits and underscores in these names, and they must be unique.
// The part before the first dot is used, so "a-b.html" becomes "a_b".
const auto testName = [](const testing::TestParamInfo<std::string> &info) {
  std::string n;
  for (const char c : info.param.substr(0, info.param.find('.')))
    n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
};

INSTANTIATE_TEST_SUITE_P(Wpt, CssColourCases, testing::ValuesIn(fileNames()), testName);

// A data file that can't be opened gives an empty table and so no file tests at all; this test
// makes that a failure.
TEST(CssColourCases, TheTableIsThere) {
  EXPECT_GE(cases().size(), 17u);
}

} // namespace
