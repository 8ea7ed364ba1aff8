#include "PageFix.h"

#include "Oklch.h"
#include "Page.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace tintwell {

std::array<ContrastPair, 7> pagePairs(double minimum) {
  return {{{Slot::Text, Slot::Back, minimum},
           {Slot::Link, Slot::Back, minimum},
           {Slot::VLink, Slot::Back, minimum},
           {Slot::ALink, Slot::Back, minimum},
           {Slot::Link, Slot::Text, kLinkAgainstText},
           {Slot::VLink, Slot::Text, kLinkAgainstText},
           {Slot::ALink, Slot::Text, kLinkAgainstText}}};
}

bool pagePasses(const Palette &colours, double minimum) {
  const auto pairs = pagePairs(minimum);
  const auto met = [&colours](const ContrastPair &p) {
    return meetsContrast(contrastRatio(colours[p.word], colours[p.against]), p.minimum);
  };
  return std::all_of(pairs.begin(), pairs.end(), met);
}

namespace {

constexpr double kNowhere = std::numeric_limits<double>::infinity();
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// contrastRatio() of two luminances, with its arithmetic.
double ratioOf(double a, double b) noexcept {
  if (a < b) std::swap(a, b);
  return (a + 0.05) / (b + 0.05);
}

// Half-open ranges of candidates in luminance order.
struct Range {
  std::size_t begin = 0, end = 0;
};

// What one colour may become: the colour itself and its lightness steps, in
// ascending luminance, each with its OKLab distance from the colour.
class Candidates {
public:
  Candidates(Rgb from, int steps) {
    std::vector<Rgb> all{from};
    const std::vector<Rgb> moved = lightnessSteps(from, steps);
    all.insert(all.end(), moved.begin(), moved.end());
    std::vector<std::pair<double, Rgb>> byLuminance;
    byLuminance.reserve(all.size());
    for (const Rgb c : all)
      byLuminance.emplace_back(relativeLuminance(c), c);
    // Stable: among equal luminances the colour itself stays first.
    std::stable_sort(byLuminance.begin(), byLuminance.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[y, c] : byLuminance) {
      colours.push_back(c);
      luminance.push_back(y);
      distance.push_back(oklabDistance(from, c));
    }
    buildTable();
  }
  std::size_t size() const noexcept { return colours.size(); }

  // The same candidates, those that `allowed` turns down out of reach.
  template <typename Allowed> Candidates restrictedTo(Allowed allowed) const {
    Candidates c = *this;
    for (std::size_t i = 0; i < c.size(); ++i)
      if (!allowed(c.colours[i])) c.distance[i] = kNowhere;
    c.buildTable();
    return c;
  }

  // The nearest candidate in the range; kNone for an empty one.
  std::size_t nearest(Range r) const noexcept {
    if (r.begin >= r.end) return kNone;
    std::size_t k = 0;
    while ((std::size_t{2} << k) <= r.end - r.begin)
      ++k;
    return closer(nearestOf_[k][r.begin], nearestOf_[k][r.end - (std::size_t{1} << k)]);
  }

  // The candidates that reach `minimum` against luminance y: all up to
  // `below`, and all from `above` on (the ratio grows away from y).
  std::pair<std::size_t, std::size_t> passing(double y, double minimum) const {
    const auto split = std::upper_bound(luminance.begin(), luminance.end(), y);
    const auto below = std::partition_point(
        luminance.begin(), split, [&](double u) { return meetsContrast(ratioOf(u, y), minimum); });
    const auto above = std::partition_point(
        split, luminance.end(), [&](double u) { return !meetsContrast(ratioOf(u, y), minimum); });
    return {static_cast<std::size_t>(below - luminance.begin()),
            static_cast<std::size_t>(above - luminance.begin())};
  }

  std::vector<Rgb> colours;
  std::vector<double> luminance;
  std::vector<double> distance;

private:
  // Least distance over every run of 2^k candidates.
  void buildTable() {
    nearestOf_.clear();
    std::vector<std::uint32_t> level(colours.size());
    std::iota(level.begin(), level.end(), 0u);
    nearestOf_.push_back(level);
    for (std::size_t width = 2; width <= colours.size(); width *= 2) {
      const std::vector<std::uint32_t> &half = nearestOf_.back();
      std::vector<std::uint32_t> next(colours.size() - width + 1);
      for (std::size_t i = 0; i < next.size(); ++i)
        next[i] = closer(half[i], half[i + width / 2]);
      nearestOf_.push_back(std::move(next));
    }
  }

  std::uint32_t closer(std::uint32_t a, std::uint32_t b) const noexcept {
    return distance[b] < distance[a] || (distance[b] == distance[a] && b < a) ? b : a;
  }
  std::vector<std::vector<std::uint32_t>> nearestOf_;
};

// The nearest candidate passing both: all up to b1 and from a1 on, and all
// up to b2 and from a2 on.
std::size_t nearestInBoth(const Candidates &c, std::pair<std::size_t, std::size_t> one,
                          std::pair<std::size_t, std::size_t> two) {
  const auto [b1, a1] = one;
  const auto [b2, a2] = two;
  const std::size_t n = c.size();
  std::size_t best = kNone;
  const auto consider = [&](Range r) {
    const std::size_t i = c.nearest(r);
    if (i != kNone && c.distance[i] < kNowhere &&
        (best == kNone || c.distance[i] < c.distance[best]))
      best = i;
  };
  consider({0, std::min(b1, b2)});
  consider({std::max(a1, a2), n});
  consider({a1, std::min(b2, n)});
  consider({a2, std::min(b1, n)});
  return best;
}

// Link, VLink and ALink as candidates.
std::array<Candidates, 3> linkCandidates(const Palette &colours, int steps) {
  return {Candidates(colours[Slot::Link], steps), Candidates(colours[Slot::VLink], steps),
          Candidates(colours[Slot::ALink], steps)};
}

// A page's search: Text and the links as candidates; Back given for each try.
class Search {
public:
  Search(const Palette &colours, double minimum, int steps, const PictureBackdrop *picture)
      : minimum_(minimum), picture_(picture), text_(colours[Slot::Text], steps),
        links_(linkCandidates(colours, steps)) {
    // Each link's candidates told apart from each Text candidate, once for every Back.
    for (std::size_t l = 0; l < links_.size(); ++l) {
      apart_[l].reserve(text_.size());
      for (const double y : text_.luminance)
        apart_[l].push_back(links_[l].passing(y, kLinkAgainstText));
    }
  }

  struct Found {
    double distance = kNowhere; // of Text and the links
    std::size_t text = kNone;
    std::array<std::size_t, 3> links{kNone, kNone, kNone};
  };

  // The nearest Text and links on this Back, no farther than `within`; the
  // first `apartLinks` links have to be told apart from Text.
  // With a picture, only the candidates whose lowest ratio over it on this
  // Back reaches the minimum.
  Found on(Rgb back, double within = kNowhere, std::size_t apartLinks = 3) const {
    if (!picture_) return on(text_, links_, relativeLuminance(back), within, apartLinks);
    const ContrastBackdrop seen = picture_->over(back);
    const auto reads = [&](Rgb c) {
      const auto spread = seen.spread(c);
      return !spread || meetsContrast(spread->lowest, minimum_);
    };
    const std::array<Candidates, 3> links{links_[0].restrictedTo(reads),
                                          links_[1].restrictedTo(reads),
                                          links_[2].restrictedTo(reads)};
    return on(text_.restrictedTo(reads), links, relativeLuminance(back), within, apartLinks);
  }

  void write(const Found &found, Palette &page) const {
    page[Slot::Text] = text_.colours[found.text];
    for (std::size_t l = 0; l < links_.size(); ++l)
      page[kLinkSlots[l]] = links_[l].colours[found.links[l]];
  }

private:
  Found on(const Candidates &text, const std::array<Candidates, 3> &links, double backLuminance,
           double within, std::size_t apartLinks) const {
    Found found;
    found.distance = within;
    std::array<std::pair<std::size_t, std::size_t>, 3> onBack{};
    for (std::size_t l = 0; l < links.size(); ++l)
      onBack[l] = links[l].passing(backLuminance, minimum_);
    const std::size_t anywhere = links[0].size();
    const auto [below, above] = text.passing(backLuminance, minimum_);
    const auto tryText = [&](std::size_t t) {
      double d = text.distance[t];
      if (d >= found.distance) return;
      std::array<std::size_t, 3> chosen{};
      for (std::size_t l = 0; l < links.size(); ++l) {
        const auto apart = l < apartLinks ? apart_[l][t] : std::pair{anywhere, anywhere};
        chosen[l] = nearestInBoth(links[l], onBack[l], apart);
        if (chosen[l] == kNone) return;
        d += links[l].distance[chosen[l]];
        if (d >= found.distance) return;
      }
      found = {d, t, chosen};
    };
    for (std::size_t t = 0; t < below; ++t)
      tryText(t);
    for (std::size_t t = above; t < text.size(); ++t)
      tryText(t);
    return found;
  }

  double minimum_;
  const PictureBackdrop *picture_;
  Candidates text_;
  std::array<Candidates, 3> links_;
  std::array<std::vector<std::pair<std::size_t, std::size_t>>, 3> apart_;
};

} // namespace

PageFix fixPage(const Palette &colours, double minimum, int steps, const PictureBackdrop *picture) {
  PageFix fix;
  const auto readsOverPicture = [&] {
    if (!picture) return true;
    const ContrastBackdrop seen = picture->over(colours[Slot::Back]);
    return std::all_of(kWordSlots.begin(), kWordSlots.end(), [&](Slot s) {
      const auto spread = seen.spread(colours[s]);
      return !spread || meetsContrast(spread->lowest, minimum);
    });
  };
  if (pagePasses(colours, minimum) && readsOverPicture()) {
    fix.colours = colours;
    return fix;
  }
  const Search search(colours, minimum, steps, picture);
  const Rgb back = colours[Slot::Back];

  // Back stays where any page with it passes.
  if (const auto found = search.on(back); found.text != kNone) {
    Palette page = colours;
    search.write(found, page);
    fix.colours = page;
    fix.distance = found.distance;
    return fix;
  }

  // Else Back moves too: its candidates from the nearest on, until Back alone
  // is as far as the best page found.
  const Candidates backs(back, steps);
  std::vector<std::size_t> order(backs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto nearer = [&backs](std::size_t a, std::size_t b) {
    return backs.distance[a] < backs.distance[b];
  };
  std::stable_sort(order.begin(), order.end(), nearer);
  double best = kNowhere;
  for (const std::size_t b : order) {
    const double d = backs.distance[b];
    if (d >= best) break;
    const auto found = search.on(backs.colours[b], best - d);
    if (found.text == kNone) continue;
    best = d + found.distance;
    Palette page = colours;
    page[Slot::Back] = backs.colours[b];
    search.write(found, page);
    fix.colours = page;
  }
  if (fix.colours) {
    fix.backMoved = true;
    fix.distance = best;
    return fix;
  }

  // Nothing passes: the first link whose pair with Text cannot be met
  // together with every word on Back and the links before it.
  const auto pairs = pagePairs(minimum);
  fix.unmet = pairs[0];
  for (std::size_t apart = 1; apart <= kLinkSlots.size(); ++apart) {
    const auto passesOn = [&](Rgb b) { return search.on(b, kNowhere, apart).text != kNone; };
    const bool met = std::any_of(backs.colours.begin(), backs.colours.end(), passesOn);
    if (!met) {
      fix.unmet = pairs[3 + apart];
      break;
    }
  }
  return fix;
}

} // namespace tintwell
