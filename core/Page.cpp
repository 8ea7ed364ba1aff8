/*
 * Applies edits to the page and keeps them as undoable steps. Each edit copies the current page,
 * alters the copy and hands it to apply(), which records the step, replaces the page and then
 * announces what changed. Undo and redo bypass apply(): they move the index at_ through the steps
 * and copy a stored page back. A step stays open for growth only while it is the newest and edits
 * carry its run key.
 */
#include "Page.h"

#include "Output.h"

#include <algorithm>
#include <utility>

namespace tintwell {

std::optional<std::size_t> wordIndex(Slot s) noexcept {
  const auto it = std::find(kWordSlots.begin(), kWordSlots.end(), s);
  if (it == kWordSlots.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kWordSlots.begin());
}

std::string_view wordsButtonCaption(const Page &p) noexcept {
  return p.wordsButtonShows ? "Text ON" : "Text OFF";
}

std::string sendText(const Page &p) {
  return p.mode == SendMode::Html ? bodyTag(p.colours) : styleBlock(p.colours);
}

namespace {

std::string colourStepName(Slot s) {
  return std::string(slotName(s)) + " colour";
}

} // namespace

// A depth of at least 1 keeps the step just added; with 0 it would be trimmed at once, and a run
// could then grow a step that is not there.
PageModel::PageModel(Page initial, std::size_t depth)
    : page_(initial), depth_(std::max<std::size_t>(depth, 1)) {}

PageChanges PageModel::difference(const Page &a, const Page &b) noexcept {
  PageChanges what = 0;
  // New colours imply a recalculation, so undo and redo report one too when they change colours.
  if (a.colours != b.colours) what |= kColoursChanged | kRecalculated;
  if (a.wordShown != b.wordShown || a.wordsButtonShows != b.wordsButtonShows) what |= kWordsChanged;
  if (a.mode != b.mode) what |= kModeChanged;
  if (a.picture != b.picture || a.scrim != b.scrim) what |= kPictureChanged;
  return what;
}

// The difference is taken first, while page_ still holds the old page; page_ is replaced only
// after it has served as the new step's before.
void PageModel::apply(const Page &next, std::string_view name, RunKey run, PageChanges extra) {
  PageChanges what = difference(page_, next) | extra;
  // An open step is the last one with nothing to redo after it, because undo() and redo() end the
  // run. That is why this branch cuts nothing off.
  if (run != kNoRun && run == openRun_ && topOpen_) {
    // The open step grows; one that comes back to where it started is no step.
    Step &top = steps_.back();
    // Overwriting after can remove the last mention of its picture.
    if (top.after.picture != next.picture) what |= kStepsDropped;
    top.after = next;
    // A slider dragged from 10 to 20 and back to 10 leaves no step. The next edit of that run
    // starts a new one.
    if (top.before == next) {
      steps_.pop_back();
      --at_;
      topOpen_ = false;
    }
    what |= kHistoryChanged;
  } else if (next != page_) {
    if (at_ < steps_.size()) {
      steps_.resize(at_); // a new step ends what could be redone
      what |= kStepsDropped;
    }
    steps_.push_back({page_, next, std::string(name), run});
    if (steps_.size() > depth_) {
      steps_.erase(steps_.begin());
      what |= kStepsDropped;
    }
    // Set after trimming: at depth 1000 the 1001st step pushes out the oldest and at_ stays 1000.
    at_ = steps_.size();
    openRun_ = run;
    topOpen_ = run != kNoRun;
    what |= kHistoryChanged;
  } else {
    // Nothing to record, and another control's action ends any run.
    openRun_ = run;
    topOpen_ = false;
  }
  page_ = next;
  if (what != 0) announce(what);
}

void PageModel::announce(PageChanges what) {
  // Set before the listener runs, so a view that asks recalculated() from inside it gets the new
  // answer.
  if (what & kRecalculated) recalculated_ = true;
  if (listener_) listener_(page_, what);
}

void PageModel::setChannel(std::size_t channel, std::uint8_t value, RunKey run) {
  if (channel >= kChannelCount) return;
  Page next = page_;
  next.colours.setChannel(channel, value);
  // Three channels belong to each slot: channel 7 gives 7 / 3 = 2, so the step is named after
  // kSlots[2].
  apply(next, colourStepName(kSlots[channel / 3]), run, 0);
}

void PageModel::setColour(Slot slot, Rgb colour, std::string_view name) {
  Page next = page_;
  next.colours[slot] = colour;
  // A colour the slot already has changes nothing, not even the tag's stored text.
  apply(next, name.empty() ? colourStepName(slot) : std::string(name), kNoRun, 0);
}

std::optional<std::string> PageModel::commitField(std::size_t channel, std::string_view text) {
  if (channel >= kChannelCount) return std::nullopt;
  auto committed = commitText(text);
  Page next = page_;
  // channelValue() is dereferenced unchecked, which relies on commitText() returning only text
  // that it can read.
  if (committed) next.colours.setChannel(channel, *channelValue(*committed));
  // For text that is no number next equals page_, so no step is made, but the extra flag still
  // reaches the listener and any run ends.
  apply(next, colourStepName(kSlots[channel / 3]), kNoRun, kRecalculated);
  return committed;
}

void PageModel::setWordShown(std::size_t word, bool shown) {
  if (word >= kWordSlots.size()) return;
  Page next = page_;
  next.wordShown[word] = shown;
  apply(next, std::string(slotName(kWordSlots[word])) + (shown ? " ON" : " OFF"), kNoRun, 0);
}

void PageModel::toggleWords() {
  Page next = page_;
  // Decided by Text alone: the other words follow it.
  const bool show = !page_.wordShown[0];
  next.wordShown.fill(show);
  next.wordsButtonShows = !show;
  // The caption comes from page_, not next, so the step is named by what the button said when
  // clicked.
  apply(next, wordsButtonCaption(page_), kNoRun, 0);
}

void PageModel::setMode(SendMode mode) {
  Page next = page_;
  next.mode = mode;
  apply(next, mode == SendMode::Html ? "HTML" : "Style", kNoRun, 0);
}

void PageModel::setPicture(PictureId picture, RunKey run) {
  Page next = page_;
  next.picture = picture;
  // With a shared run key, removing picture 7 and then loading 9 is one step from 7 to 9.
  apply(next, "Load Picture", run, 0);
}

void PageModel::change(const Page &next, std::string_view name, RunKey run) {
  apply(next, name, run, 0);
}

std::string_view PageModel::undoName() const noexcept {
  // The view points into the stored step and is valid only until the history changes.
  return canUndo() ? std::string_view(steps_[at_ - 1].name) : std::string_view();
}

std::string_view PageModel::redoName() const noexcept {
  return canRedo() ? std::string_view(steps_[at_].name) : std::string_view();
}

void PageModel::undo() {
  // Ended even when nothing can be undone. If a run stayed open, its next edit would grow the last
  // step although that step had been undone.
  endRun();
  if (!canUndo()) return;
  --at_;
  // A reference into steps_, copied to page_ before announcing; a listener that edits the model
  // may move the steps, so it must not be used afterwards.
  const Page &to = steps_[at_].before;
  const PageChanges what = difference(page_, to) | kHistoryChanged;
  page_ = to;
  announce(what);
}

void PageModel::redo() {
  endRun();
  if (!canRedo()) return;
  // Read before at_ moves on: the step to redo is the first undone one.
  const Page &to = steps_[at_].after;
  ++at_;
  const PageChanges what = difference(page_, to) | kHistoryChanged;
  page_ = to;
  announce(what);
}

std::vector<PictureId> PageModel::heldPictures() const {
  std::vector<PictureId> held;
  const auto add = [&held](PictureId id) {
    if (id != kNoPicture && std::find(held.begin(), held.end(), id) == held.end())
      held.push_back(id);
  };
  add(page_.picture);
  // Undone steps count as well, since redo can bring their pictures back.
  for (const Step &s : steps_) {
    add(s.before.picture);
    add(s.after.picture);
  }
  return held;
}

} // namespace tintwell
