// The page the user is designing, and its history.
//
// A Page is a small value: the five colours, which sample words the preview
// shows, whether Send copies the tag or the style block, and which picture
// lies behind the words. PageModel holds the current page and every earlier
// one: each user action is one edit, recorded as one step that can be undone
// and redone, and announced once to whoever shows the page.
//
// Plain C++: the windows are views of the model and send it edits; the model
// uses the channel rules and texts of Colour.h and Output.h.
#pragma once

#include "Colour.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

// The four sample words of the preview, one for each slot but Back, in this order.
inline constexpr std::array<Slot, 4> kWordSlots{Slot::Text, Slot::Link, Slot::VLink, Slot::ALink};
// The three link colours.
inline constexpr std::array<Slot, 3> kLinkSlots{Slot::Link, Slot::VLink, Slot::ALink};

// The word's place in kWordSlots; nothing for Back.
std::optional<std::size_t> wordIndex(Slot s) noexcept;

// What Send copies.
enum class SendMode : std::uint8_t { Html, Style };

// A picture the program holds; the model only tells pictures apart. Zero is none.
using PictureId = std::uint64_t;
inline constexpr PictureId kNoPicture = 0;

struct Page {
  Palette colours = kInitialPalette;
  // Shown or hidden: Text, Link, VLink, ALink (kWordSlots).
  std::array<bool, 4> wordShown{true, true, true, true};
  // The caption of the button that shows or hides all four words: it names
  // what the next click does when the words are in step, "Text OFF" (hide)
  // or "Text ON" (show). Set by that button alone.
  bool wordsButtonShows = false;
  SendMode mode = SendMode::Html;
  PictureId picture = kNoPicture;
  // A scrim over the picture: the lightest that lets every shown word read (see Scrim.h).
  bool scrim = false;

  friend bool operator==(const Page &, const Page &) = default;
};

// "Text OFF" or "Text ON".
std::string_view wordsButtonCaption(const Page &p) noexcept;

// The text Send copies: the BODY tag or the style block of the page's colours.
std::string sendText(const Page &p);

// What an announced change touched; a view updates those parts only.
enum PageChange : unsigned {
  kColoursChanged = 1u << 0,
  kWordsChanged = 1u << 1, // shown words or the words button's caption
  kModeChanged = 1u << 2,
  kPictureChanged = 1u << 3, // the picture, or its scrim switched on or off
  // A recalculation ran: the fields are rewritten from the colours and the
  // tag is rebuilt even where no colour changed (a field left unedited).
  kRecalculated = 1u << 4,
  kHistoryChanged = 1u << 5, // what Undo and Redo would do
  // Steps were let go (redo cut off, the oldest step trimmed, a run's step
  // replaced): a picture they held may be held no longer (heldPictures()).
  kStepsDropped = 1u << 6,
};
using PageChanges = unsigned;

// A run of edits that make one step: a slider dragged from press to release,
// a run of wheel turns on one slider, a picture removed and then loaded.
// Edits with the same key continue the open step; anything else ends it.
using RunKey = std::uint32_t;
inline constexpr RunKey kNoRun = 0;
// The run of one channel's slider (i = 0..14, canonical order).
constexpr RunKey sliderRun(std::size_t channel) noexcept {
  return static_cast<RunKey>(1 + channel);
}
inline constexpr RunKey kLoadPictureRun = 100;

class PageModel {
public:
  // The history keeps this many steps; the oldest go first.
  static constexpr std::size_t kDefaultDepth = 1000;

  explicit PageModel(Page initial = {}, std::size_t depth = kDefaultDepth);

  const Page &page() const noexcept { return page_; }

  // True once a recalculation has run: before that the tag field shows its
  // stored sample text, not the tag of the colours.
  bool recalculated() const noexcept { return recalculated_; }

  // Told once for every edit, undo and redo that changes something, after the
  // page has changed; an edit that changes nothing is not told.
  using Listener = std::function<void(const Page &, PageChanges)>;
  void setListener(Listener listener) { listener_ = std::move(listener); }

  // --- edits: each is one user action ---------------------------------------
  // A channel (0..14, canonical order) set from its slider.
  void setChannel(std::size_t channel, std::uint8_t value, RunKey run = kNoRun);
  // A slot's colour set at once (the chooser, Paste colour, Fix); `name`
  // names the step, "<Slot> colour" by default. The colour the slot already
  // has changes nothing: no step, no recalculation.
  void setColour(Slot slot, Rgb colour, std::string_view name = {});
  // A channel field left with `text`: the commit rule makes it a number.
  // Returns the committed text, or nothing when the text is not a number (the
  // page stays). Either way the recalculation runs.
  std::optional<std::string> commitField(std::size_t channel, std::string_view text);
  // A word shown or hidden by its own ON/OFF pair (word: index in kWordSlots).
  void setWordShown(std::size_t word, bool shown);
  // The words button: hides all four when Text is shown, else shows all four,
  // and its caption changes to name the opposite.
  void toggleWords();
  void setMode(SendMode mode);
  // The picture behind the words; kNoPicture removes it.
  void setPicture(PictureId picture, RunKey run = kNoRun);
  // Any page as one step (several parts at once, say).
  void change(const Page &next, std::string_view name, RunKey run = kNoRun);

  // Ends the open run: the next edit starts a step of its own.
  void endRun() noexcept {
    openRun_ = kNoRun;
    topOpen_ = false;
  }

  // --- history ---------------------------------------------------------------
  bool canUndo() const noexcept { return at_ > 0; }
  bool canRedo() const noexcept { return at_ < steps_.size(); }
  // The name of the step Undo would take back ("Link colour"); empty when none.
  std::string_view undoName() const noexcept;
  std::string_view redoName() const noexcept;
  void undo();
  void redo();
  // Steps recorded (undoable and redoable together).
  std::size_t stepCount() const noexcept { return steps_.size(); }
  // Every picture the page or a step can bring back, without repeats.
  std::vector<PictureId> heldPictures() const;

private:
  struct Step {
    Page before;
    Page after;
    std::string name;
    RunKey run = kNoRun;
  };
  void apply(const Page &next, std::string_view name, RunKey run, PageChanges extra);
  void announce(PageChanges what);
  static PageChanges difference(const Page &a, const Page &b) noexcept;

  Page page_;
  bool recalculated_ = false;
  std::vector<Step> steps_;
  std::size_t at_ = 0; // steps_[0..at_) are done, steps_[at_..) undone
  std::size_t depth_;
  RunKey openRun_ = kNoRun;
  bool topOpen_ = false; // the last step belongs to openRun_ and may still grow
  Listener listener_;
};

} // namespace tintwell
