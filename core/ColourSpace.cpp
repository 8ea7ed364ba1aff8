/*
 * Converts colours between colour spaces and brings any sRGB colour down to three bytes.
 * Conversions meet in CIE XYZ with the D65 white: convertColour goes in through toXyzD65 and out
 * through fromXyzD65, so a new space needs one case in each. A hue of NaN means the colour has
 * none, and the polar helpers read it as 0. Components may lie outside a space's normal range
 * along the way; only toSrgb8 fits them into sRGB, by lowering chroma in Oklch.
 */
#include "ColourSpace.h"

#include "Oklch.h"
#include "Srgb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tintwell {

namespace {

using Matrix = std::array<Components, 3>;

constexpr double kDegree = std::numbers::pi / 180.0;

Components times(const Matrix &m, const Components &v) noexcept {
  Components r{};
  for (std::size_t i = 0; i < 3; ++i)
    r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// Linear light to CIE XYZ and back, for each RGB space's primaries.
constexpr Matrix kSrgbToXyz{{{506752.0 / 1228815, 87881.0 / 245763, 12673.0 / 70218},
                             {87098.0 / 409605, 175762.0 / 245763, 12673.0 / 175545},
                             {7918.0 / 409605, 87881.0 / 737289, 1001167.0 / 1053270}}};
constexpr Matrix kP3ToXyz{{{608311.0 / 1250200, 189793.0 / 714400, 198249.0 / 1000160},
                           {35783.0 / 156275, 247089.0 / 357200, 198249.0 / 2500400},
                           {0.0, 32229.0 / 714400, 5220557.0 / 5000800}}};
constexpr Matrix kA98ToXyz{{{573536.0 / 994567, 263643.0 / 1420810, 187206.0 / 994567},
                            {591459.0 / 1989134, 6239551.0 / 9945670, 374412.0 / 4972835},
                            {53769.0 / 1989134, 351524.0 / 4972835, 4929758.0 / 4972835}}};
constexpr Matrix kRec2020ToXyz{
    {{63426534.0 / 99577255, 20160776.0 / 139408157, 47086771.0 / 278816314},
     {26158966.0 / 99577255, 472592308.0 / 697040785, 8267143.0 / 139408157},
     {0.0, 19567812.0 / 697040785, 295819943.0 / 278816314}}};
// ProPhoto's white is D50.
constexpr Matrix kProphotoToXyzD50{
    {{0.7977666449006423, 0.13518129740053308, 0.0313477341283922858},
     {0.2880748288194013, 0.711835234241873, 0.00008993693872564},
     {0.0, 0.0, 0.8251046025104602}}};
// Bradford chromatic adaptation between the D65 and D50 whites.
constexpr Matrix kD65ToD50{{{1.0479297925449969, 0.022946870601609652, -0.05019226628920524},
                            {0.02962780877005599, 0.9904344267538799, -0.017073799063418826},
                            {-0.009243040646204504, 0.015055191490298152, 0.7518742814281371}}};

// Divides the cofactors by the determinant, which must not be 0. Taking the indices cyclically
// supplies the alternating signs: for i = 0, j = 1 the entry is (m[2][1] * m[0][2] - m[2][2] *
// m[0][1]) / det. The constants below are filled by this function and may be set only during
// start-up, so static initialisers in other source files must not rely on them.
Matrix inverse(const Matrix &m) noexcept {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      const std::size_t a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  return r;
}

// The way back: each matrix's inverse.
const Matrix kXyzToSrgb = inverse(kSrgbToXyz);
const Matrix kXyzToP3 = inverse(kP3ToXyz);
const Matrix kXyzToA98 = inverse(kA98ToXyz);
const Matrix kXyzToRec2020 = inverse(kRec2020ToXyz);
const Matrix kXyzD50ToProphoto = inverse(kProphotoToXyzD50);
const Matrix kD50ToD65 = inverse(kD65ToD50);

// XYZ of the D50 white from its chromaticity x = 0.3457, y = 0.3585, scaled so that Y is 1: X = x
// / y and Z = (1 - x - y) / y.
constexpr Components kD50White{0.3457 / 0.3585, 1.0, (1.0 - 0.3457 - 0.3585) / 0.3585};

template <typename F> Components each(const Components &c, F f) noexcept {
  return {f(c[0]), f(c[1]), f(c[2])};
}

// Raises the magnitude and puts the sign back. Colours outside a gamut have negative components,
// for which std::pow with a fractional exponent would return NaN.
double signedPow(double v, double e) noexcept {
  return std::copysign(std::pow(std::abs(v), e), v);
}

double a98Decode(double v) noexcept {
  return signedPow(v, 563.0 / 256);
}
double a98Encode(double v) noexcept {
  return signedPow(v, 256.0 / 563);
}
// The straight piece and the power meet at the encoded value 1/32, where both give 1/512. That is
// why prophotoEncode switches at 1/512; the two limits have to change together.
double prophotoDecode(double v) noexcept {
  return std::abs(v) <= 16.0 / 512 ? v / 16 : signedPow(v, 1.8);
}
double prophotoEncode(double v) noexcept {
  return std::abs(v) >= 1.0 / 512 ? signedPow(v, 1 / 1.8) : 16 * v;
}
// rec2020 as a display shows it: a pure 2.4 power (BT.1886 with a zero black
// level), not the camera curve of BT.2020 itself.
double rec2020Decode(double v) noexcept {
  return signedPow(v, 2.4);
}
double rec2020Encode(double v) noexcept {
  return signedPow(v, 1 / 2.4);
}

// Wraps a hue into 0 up to but not including 360, so -30 becomes 330; infinities and NaN become 0.
// Callers that want to keep a missing hue must test for NaN first.
double normalHue(double h) noexcept {
  if (!std::isfinite(h)) return 0;
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360.0;
  // A tiny negative hue plus 360 can round to exactly 360, which has to read as 0.
  return h >= 360.0 ? 0.0 : h;
}

// CIE Lab (D50) and XYZ (D50).
constexpr double kKappa = 24389.0 / 27, kEpsilon = 216.0 / 24389;

Components xyzD50FromLab(const Components &lab) noexcept {
  const double f1 = (lab[0] + 16) / 116, f0 = lab[1] / 500 + f1, f2 = f1 - lab[2] / 200;
  const double x = f0 * f0 * f0 > kEpsilon ? f0 * f0 * f0 : (116 * f0 - 16) / kKappa;
  // kKappa * kEpsilon is 8, so lightness above 8 uses the cube and the rest the straight line. At
  // 8 both give 216 / 24389, which leaves no jump.
  const double y = lab[0] > kKappa * kEpsilon ? f1 * f1 * f1 : lab[0] / kKappa;
  const double z = f2 * f2 * f2 > kEpsilon ? f2 * f2 * f2 : (116 * f2 - 16) / kKappa;
  return {x * kD50White[0], y * kD50White[1], z * kD50White[2]};
}

Components labFromXyzD50(const Components &xyz) noexcept {
  Components f{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double v = xyz[i] / kD50White[i];
    // The straight line near black also takes zero and negative values. For the white itself v is
    // 1 in all three places, which gives L = 100 and a = b = 0.
    f[i] = v > kEpsilon ? std::cbrt(v) : (kKappa * v + 16) / 116;
  }
  return {116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
}

// Polar forms: (L, a, b) and (L, C, h).
Components polar(const Components &lab, double greyChroma) noexcept {
  // A chroma this small is a grey: no chroma and no hue.
  const double c = std::hypot(lab[1], lab[2]);
  if (c <= greyChroma) return {lab[0], 0, std::nan("")};
  return {lab[0], c, normalHue(std::atan2(lab[2], lab[1]) / kDegree)};
}

// A missing hue counts as 0 degrees, which makes no difference when the chroma is 0. Negative
// chroma is raised to 0 instead of pointing to the opposite hue.
Components cartesian(const Components &lch) noexcept {
  const double h = std::isnan(lch[2]) ? 0.0 : lch[2] * kDegree;
  const double c = std::max(lch[1], 0.0);
  return {lch[0], c * std::cos(h), c * std::sin(h)};
}

Components srgbFromHsl(const Components &hsl) noexcept {
  const double h = std::isnan(hsl[0]) ? 0.0 : normalHue(hsl[0]);
  const double s = hsl[1] / 100, l = hsl[2] / 100;
  // One curve read at three offsets gives red, green and blue. For hue 0, saturation 100 and
  // lightness 50, a is 0.5: f(0) has k = 0 and yields 1, while f(8) and f(4) yield 0, which is
  // pure red.
  const auto f = [&](double n) {
    const double k = std::fmod(n + h / 30, 12.0);
    const double a = s * std::min(l, 1 - l);
    return l - a * std::max(std::min({k - 3, 9 - k, 1.0}), -1.0);
  };
  return {f(0), f(8), f(4)};
}

// The hue of an sRGB colour as the largest channel gives it, NaN for a grey.
double hueOfSrgb(const Components &rgb) noexcept {
  const double mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
  const double d = mx - mn;
  // Only an exact grey stops here, to avoid dividing by 0. Near-greys get a hue from rounding
  // noise, and both callers drop it with their own tolerance.
  if (d == 0) return std::nan("");
  double h = 0;
  // The extra 6 keeps hues between magenta and red positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, or
  // 330 degrees.
  if (mx == rgb[0])
    h = (rgb[1] - rgb[2]) / d + (rgb[1] < rgb[2] ? 6 : 0);
  else if (mx == rgb[1])
    h = (rgb[2] - rgb[0]) / d + 2;
  else
    h = (rgb[0] - rgb[1]) / d + 4;
  return normalHue(h * 60);
}

Components hslFromSrgb(const Components &rgb) noexcept {
  const double mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
  double h = hueOfSrgb(rgb), s = 0;
  // A lightness of exactly 0 or 1 would make the divisor below 0. Channels of -0.5 and 0.5 do that
  // despite their spread, so such a colour gets saturation 0 and no hue.
  const double l = (mn + mx) / 2, d = mx - mn;
  // A spread this small is what a grey picks up on its way through XYZ; near
  // white or black it would divide into a large saturation.
  if (std::abs(d) > 1e-10) s = (l == 0 || l == 1) ? 0 : (mx - l) / std::min(l, 1 - l);
  // Outside sRGB the saturation can come out negative: the same colour is
  // then the opposite hue with a positive one.
  if (s < 0) {
    // For (1.5, 1, 1) the lightness is 1.25 and the saturation 0.25 / -0.25 = -1, so hue 0 becomes
    // 180 with saturation 1. srgbFromHsl turns that back into the same three channels.
    h = normalHue(h + 180);
    s = -s;
  }
  if (std::abs(s) < 1e-9) h = std::nan("");
  return {h, s * 100, l * 100};
}

Components srgbFromHwb(const Components &hwb) noexcept {
  const double w = hwb[1] / 100, b = hwb[2] / 100;
  // When whiteness and blackness fill everything, no hue is left and their ratio sets the grey: 60
  // and 60 give 0.5. The division also covers sums above 100.
  if (w + b >= 1) {
    const double grey = w / (w + b);
    return {grey, grey, grey};
  }
  const Components rgb = srgbFromHsl({hwb[0], 100, 50});
  // Squeezes the pure hue into the range from w to 1 - b. With w = 0.2 and b = 0.3, a channel of 0
  // becomes 0.2 and a channel of 1 becomes 0.7.
  const auto tinted = [&](double v) { return v * (1 - w - b) + w; };
  return each(rgb, tinted);
}

Components hwbFromSrgb(const Components &rgb) noexcept {
  const double w = std::min({rgb[0], rgb[1], rgb[2]});
  const double b = 1 - std::max({rgb[0], rgb[1], rgb[2]});
  // Whiteness and blackness carry no sign, so the hue is never turned round.
  const double h = w + b >= 1 - 1e-9 ? std::nan("") : hueOfSrgb(rgb);
  return {h, w * 100, b * 100};
}

// The transfer curve is undone before the matrix, since the matrices hold for linear light only.
// Spaces defined against D50 take the extra step through kD50ToD65.
Components toXyzD65(ColourSpace s, const Components &c) noexcept {
  switch (s) {
  case ColourSpace::Srgb: return times(kSrgbToXyz, each(c, srgbDecode));
  case ColourSpace::SrgbLinear: return times(kSrgbToXyz, c);
  case ColourSpace::DisplayP3: return times(kP3ToXyz, each(c, srgbDecode));
  case ColourSpace::DisplayP3Linear: return times(kP3ToXyz, c);
  case ColourSpace::A98Rgb: return times(kA98ToXyz, each(c, a98Decode));
  case ColourSpace::ProphotoRgb:
    return times(kD50ToD65, times(kProphotoToXyzD50, each(c, prophotoDecode)));
  case ColourSpace::Rec2020: return times(kRec2020ToXyz, each(c, rec2020Decode));
  case ColourSpace::XyzD50: return times(kD50ToD65, c);
  case ColourSpace::XyzD65: return c;
  case ColourSpace::Lab: return times(kD50ToD65, xyzD50FromLab(c));
  case ColourSpace::Lch: return times(kD50ToD65, xyzD50FromLab(cartesian(c)));
  case ColourSpace::Oklab:
  case ColourSpace::Oklch: {
    const Components lab = s == ColourSpace::Oklch ? cartesian(c) : c;
    // The Oklab helpers speak linear sRGB, so this route needs the sRGB matrix even for colours
    // far outside sRGB.
    const LinearRgb lin = linearFromOklab({lab[0], lab[1], lab[2]});
    return times(kSrgbToXyz, {lin.r, lin.g, lin.b});
  }
  case ColourSpace::Hsl: return times(kSrgbToXyz, each(srgbFromHsl(c), srgbDecode));
  case ColourSpace::Hwb: return times(kSrgbToXyz, each(srgbFromHwb(c), srgbDecode));
  }
  return c;
}

// Mirrors toXyzD65 with its steps in reverse order: adapt the white, apply the matrix, then
// encode. A change to one space's case must be made in both functions, or a round trip no longer
// returns the same colour.
Components fromXyzD65(ColourSpace s, const Components &xyz) noexcept {
  switch (s) {
  case ColourSpace::Srgb: return each(times(kXyzToSrgb, xyz), srgbEncode);
  case ColourSpace::SrgbLinear: return times(kXyzToSrgb, xyz);
  case ColourSpace::DisplayP3: return each(times(kXyzToP3, xyz), srgbEncode);
  case ColourSpace::DisplayP3Linear: return times(kXyzToP3, xyz);
  case ColourSpace::A98Rgb: return each(times(kXyzToA98, xyz), a98Encode);
  case ColourSpace::ProphotoRgb:
    return each(times(kXyzD50ToProphoto, times(kD65ToD50, xyz)), prophotoEncode);
  case ColourSpace::Rec2020: return each(times(kXyzToRec2020, xyz), rec2020Encode);
  case ColourSpace::XyzD50: return times(kD65ToD50, xyz);
  case ColourSpace::XyzD65: return xyz;
  case ColourSpace::Lab: return labFromXyzD50(times(kD65ToD50, xyz));
  // The grey limit is the one isGrey uses for Lch, and the Oklch limit below matches too.
  // Lightness runs to 100 here but to 1 in Oklch, hence the much smaller number there.
  case ColourSpace::Lch: return polar(labFromXyzD50(times(kD65ToD50, xyz)), 0.0015);
  case ColourSpace::Oklab:
  case ColourSpace::Oklch: {
    const Components lin = times(kXyzToSrgb, xyz);
    const Oklab lab = oklabFromLinear({lin[0], lin[1], lin[2]});
    const Components c{lab.l, lab.a, lab.b};
    return s == ColourSpace::Oklch ? polar(c, 0.000004) : c;
  }
  case ColourSpace::Hsl: return hslFromSrgb(each(times(kXyzToSrgb, xyz), srgbEncode));
  case ColourSpace::Hwb: return hwbFromSrgb(each(times(kXyzToSrgb, xyz), srgbEncode));
  }
  return xyz;
}

Components oklabOfSrgb(const Components &srgb) noexcept {
  const Oklab lab =
      oklabFromLinear({srgbDecode(srgb[0]), srgbDecode(srgb[1]), srgbDecode(srgb[2])});
  return {lab.l, lab.a, lab.b};
}

Components srgbOfOklch(const Components &lch) noexcept {
  const Components lab = cartesian(lch);
  const LinearRgb lin = linearFromOklab({lab[0], lab[1], lab[2]});
  return {srgbEncode(lin.r), srgbEncode(lin.g), srgbEncode(lin.b)};
}

bool inSrgb(const Components &c) noexcept {
  constexpr double eps = 0.000075; // well below half of one 8-bit step
  // A NaN fails both comparisons and so counts as outside; toSrgb8 replaces NaN with 0 before it
  // asks.
  const auto inside = [](double v) { return v >= -eps && v <= 1 + eps; };
  return std::all_of(c.begin(), c.end(), inside);
}

Components clipped(const Components &c) noexcept {
  const auto clip = [](double v) { return std::clamp(v, 0.0, 1.0); };
  return each(c, clip);
}

// Straight-line distance, so both arguments must be in Oklab form (L, a, b). With polar values it
// would mix degrees of hue into the sum.
double deltaEOk(const Components &a, const Components &b) noexcept {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Browsers keep about seven significant digits; a value a hair below one
// half of an 8-bit step rounds the way theirs does.
std::uint8_t to8Bit(double v) noexcept {
  // Written as a negation so that NaN also ends here, because converting NaN to an integer is
  // undefined.
  if (!(v > 0)) return 0;
  return static_cast<std::uint8_t>(std::min(255.0, std::floor(v * 255.0 + 0.5 + 1e-5)));
}

} // namespace

// Names must match exactly, in lower case. "xyz" and "xyz-d65" name the same space.
std::optional<ColourSpace> colourSpaceNamed(std::string_view n) noexcept {
  struct Named {
    std::string_view name;
    ColourSpace space;
  };
  static constexpr std::array<Named, 16> kNames{{
      {"srgb", ColourSpace::Srgb},
      {"srgb-linear", ColourSpace::SrgbLinear},
      {"display-p3", ColourSpace::DisplayP3},
      {"display-p3-linear", ColourSpace::DisplayP3Linear},
      {"a98-rgb", ColourSpace::A98Rgb},
      {"prophoto-rgb", ColourSpace::ProphotoRgb},
      {"rec2020", ColourSpace::Rec2020},
      {"xyz-d50", ColourSpace::XyzD50},
      {"xyz-d65", ColourSpace::XyzD65},
      {"xyz", ColourSpace::XyzD65},
      {"lab", ColourSpace::Lab},
      {"lch", ColourSpace::Lch},
      {"oklab", ColourSpace::Oklab},
      {"oklch", ColourSpace::Oklch},
      {"hsl", ColourSpace::Hsl},
      {"hwb", ColourSpace::Hwb},
  }};
  for (const Named &x : kNames)
    if (x.name == n) return x.space;
  return std::nullopt;
}

bool isGrey(ColourSpace s, const Components &c) noexcept {
  switch (s) {
  case ColourSpace::Hsl: return std::abs(c[1]) <= 0.001;
  case ColourSpace::Hwb: return c[1] + c[2] >= 99.999;
  case ColourSpace::Lch: return c[1] <= 0.0015;
  case ColourSpace::Oklch: return c[1] <= 0.000004;
  // The remaining spaces have no hue that could lose its meaning, so even a perfect grey in them
  // is converted like any other colour.
  default: return false;
  }
}

Components convertColour(ColourSpace from, const Components &c, ColourSpace to) noexcept {
  // Skips the trip through XYZ, which would add rounding errors. Only the hue is wrapped, and a
  // missing one stays NaN.
  if (from == to) {
    Components same = c;
    if (const int h = hueIndex(to); h >= 0 && !std::isnan(same[h])) same[h] = normalHue(same[h]);
    return same;
  }
  // A colour whose hue means nothing in its own space is a grey, and stays
  // one: no chroma picked up on the way, and no hue.
  Components in = c;
  const bool grey = isGrey(from, c);
  if (grey && from == ColourSpace::Hwb) {
    // Scales whiteness and blackness to add up to 100 while keeping their ratio: 80 and 40 become
    // about 66.7 and 33.3.
    const double sum = c[1] + c[2];
    in = {c[0], sum > 0 ? c[1] * 100 / sum : 50, sum > 0 ? c[2] * 100 / sum : 50};
  } else if (grey) {
    // Component 1 is the saturation in Hsl and the chroma in Lch and Oklch.
    in[1] = 0;
  }
  Components out = fromXyzD65(to, toXyzD65(from, in));
  if (grey && hueIndex(to) >= 0) {
    out[hueIndex(to)] = std::nan("");
    // In Hwb component 1 is whiteness, which carries the grey's brightness and must stay.
    if (to != ColourSpace::Hwb) out[1] = 0;
  }
  return out;
}

// Takes gamma-encoded sRGB, not linear light. The flag in the result tells whether the colour lay
// outside sRGB by more than inSrgb tolerates; a channel of 1.00005 is simply capped at 255 and
// leaves it false.
SrgbResult toSrgb8(const Components &srgb) noexcept {
  const auto orZero = [](double v) { return std::isnan(v) ? 0.0 : v; };
  Components c = each(srgb, orZero);
  bool mapped = false;
  if (!inSrgb(c)) {
    mapped = true;
    const Components lab = oklabOfSrgb(c);
    // The hue is in degrees because srgbOfOklch expects it so. Lightness and hue stay fixed from
    // here on, and the search changes only the chroma.
    Components lch{lab[0], std::hypot(lab[1], lab[2]), std::atan2(lab[2], lab[1]) / kDegree};
    // White and black have no chroma to reduce (the lightness comes back
    // from sRGB a hair off when it was written as 1 or 0).
    if (!(lch[0] < 1 - 1e-7)) {
      c = {1, 1, 1};
    } else if (!(lch[0] > 1e-7)) {
      c = {0, 0, 0};
    } else {
      constexpr double kJnd = 0.02, kEps = 0.0001;
      Components clip = clipped(c);
      // If plain clipping moves the colour by less than kJnd, the clipped colour is taken as it is
      // and no search runs.
      if (deltaEOk(oklabOfSrgb(clip), lab) >= kJnd) {
        // Halves the chroma range between lo, which is in gamut or clips with an error below kJnd,
        // and hi, which clips with an error of at least kJnd. A starting chroma of 0.3 needs at
        // most 12 rounds to shrink the range to kEps.
        double lo = 0, hi = lch[1];
        bool loInGamut = true;
        while (hi - lo > kEps) {
          const double chroma = (lo + hi) / 2;
          lch[1] = chroma;
          const Components current = srgbOfOklch(lch);
          // Once lo has moved to a chroma outside the gamut, this shortcut is off and every later
          // candidate is judged by its clipping error.
          if (loInGamut && inSrgb(current)) {
            lo = chroma;
            continue;
          }
          // clip keeps the latest candidate that got this far; rounds that take the shortcut above
          // leave it unchanged. It is the result when the loop ends, so it must be set before
          // either exit.
          clip = clipped(current);
          const double e = deltaEOk(oklabOfSrgb(clip), oklabOfSrgb(current));
          if (e < kJnd) {
            // An error between 0.0199 and 0.02 is close enough to the limit: the most chroma that
            // clipping can carry without passing kJnd.
            if (kJnd - e < kEps) break;
            loInGamut = false;
            lo = chroma;
          } else {
            hi = chroma;
          }
        }
      }
      c = clip;
    }
  }
  return {{to8Bit(c[0]), to8Bit(c[1]), to8Bit(c[2])}, mapped};
}

} // namespace tintwell
