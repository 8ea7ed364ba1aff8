/*
 * Replays lists of edits on a PageModel and checks the page, the step count, the undo name and the
 * Send text they leave. Each Edit wraps one call to the model in a closure, so a Sequence is plain
 * table data that one parameterised test runs on a new model and then undoes completely. The later
 * tests drive a model directly, for what the listener hears, redo, the depth limit and the
 * pictures the history still holds. The last makes random edits and keeps its own set of pictures
 * in step through the listener.
 */
#include "Output.h"
#include "Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <set>
#include <vector>

using namespace tintwell;

namespace {

// One edit as a test writes it, with what it is called in a failure message.
struct Edit {
  const char *what;
  std::function<void(PageModel &)> apply;
};

// Channels are numbered three to a slot in slot order, so i / 3 is the slot and i % 3 the
// component: 7 is Link's green, 10 is VLink's green. The closure captures by value because it
// outlives this call inside kSequences.
Edit channel(std::size_t i, std::uint8_t v, RunKey run = kNoRun) {
  return {"channel", [=](PageModel &m) { m.setChannel(i, v, run); }};
}
Edit colour(Slot s, Rgb c) {
  return {"colour", [=](PageModel &m) { m.setColour(s, c); }};
}
Edit commit(std::size_t i, std::string text) {
  return {"commit", [=](PageModel &m) { m.commitField(i, text); }};
}
Edit word(std::size_t w, bool shown) {
  return {"word", [=](PageModel &m) { m.setWordShown(w, shown); }};
}
Edit toggleWords() {
  return {"toggle", [](PageModel &m) { m.toggleWords(); }};
}
Edit mode(SendMode md) {
  return {"mode", [=](PageModel &m) { m.setMode(md); }};
}
// Calls that pass the same run key one after the other merge into one step; with kNoRun the edit
// stands alone.
Edit picture(PictureId id, RunKey run = kNoRun) {
  return {"picture", [=](PageModel &m) { m.setPicture(id, run); }};
}
// Adds no step of its own. It only makes the next edit start a new one, even if that edit brings
// the same run key.
Edit endRun() {
  return {"endRun", [](PageModel &m) { m.endRun(); }};
}

struct Sequence {
  const char *name;
  std::vector<Edit> edits;
  Page expected;
  std::size_t steps;    // recorded steps
  std::string undoName; // of the last one
  std::string sendText; // what Send copies
};

// Takes the page by value, so each expected page starts from the defaults and differs in this one
// slot.
Page withColour(Slot s, Rgb c, Page p = {}) {
  p.colours[s] = c;
  return p;
}

class PageSequences : public ::testing::TestWithParam<Sequence> {};

const Sequence kSequences[] = {
    {"slider",
     {channel(0, 12)},
     withColour(Slot::Back, {12, 255, 255}),
     1,
     "Back colour",
     bodyTag(withColour(Slot::Back, {12, 255, 255}).colours)},
    {"field over 255 clamps",
     {commit(7, "300")},
     withColour(Slot::Link, {255, 255, 0}),
     1,
     "Link colour",
     bodyTag(withColour(Slot::Link, {255, 255, 0}).colours)},
    {"field empty is 0",
     {commit(10, "")},
     withColour(Slot::VLink, {0, 0, 0}),
     1,
     "VLink colour",
     bodyTag(withColour(Slot::VLink, {0, 0, 0}).colours)},
    {"field with leading zeros",
     {commit(3, "007")},
     withColour(Slot::Text, {7, 0, 0}),
     1,
     "Text colour",
     bodyTag(withColour(Slot::Text, {7, 0, 0}).colours)},
    {"field not a number keeps the page",
     {commit(3, "abc")},
     Page{},
     0,
     "",
     bodyTag(kInitialPalette)},
    {"unchanged field records nothing",
     {commit(0, "255")},
     Page{},
     0,
     "",
     bodyTag(kInitialPalette)},
    {"chooser colour",
     {colour(Slot::ALink, {12, 34, 56})},
     withColour(Slot::ALink, {12, 34, 56}),
     1,
     "ALink colour",
     bodyTag(withColour(Slot::ALink, {12, 34, 56}).colours)},
    {"one drag is one step",
     {channel(0, 200, sliderRun(0)), channel(0, 100, sliderRun(0)), channel(0, 50, sliderRun(0))},
     withColour(Slot::Back, {50, 255, 255}),
     1,
     "Back colour",
     bodyTag(withColour(Slot::Back, {50, 255, 255}).colours)},
    {"two drags are two steps",
     {channel(0, 200, sliderRun(0)), endRun(), channel(0, 100, sliderRun(0))},
     withColour(Slot::Back, {100, 255, 255}),
     2,
     "Back colour",
     bodyTag(withColour(Slot::Back, {100, 255, 255}).colours)},
    {"another slider ends the run",
     {channel(0, 200, sliderRun(0)), channel(1, 100, sliderRun(1)), channel(0, 10, sliderRun(0))},
     withColour(Slot::Back, {10, 100, 255}),
     3,
     "Back colour",
     bodyTag(withColour(Slot::Back, {10, 100, 255}).colours)},
    {"a drag back to its start is no step",
     {channel(4, 9, sliderRun(4)), channel(4, 0, sliderRun(4))},
     Page{},
     0,
     "",
     bodyTag(kInitialPalette)},
    {"style mode",
     {mode(SendMode::Style), colour(Slot::ALink, {12, 34, 56})},
     [] {
       // Built in a lambda called on the spot, since withColour() can change a colour but not the
       // mode. The mode counts as a step too, hence two steps.
       Page p = withColour(Slot::ALink, {12, 34, 56});
       p.mode = SendMode::Style;
       return p;
     }(),
     2,
     "ALink colour",
     styleBlock(withColour(Slot::ALink, {12, 34, 56}).colours)},
    {"words off one by one",
     {word(0, false), word(2, false)},
     [] {
       // Word indexes run one behind the slots: word 0 is Text and word 2 is VLink, which is slot
       // 3. That is why the last step is called "VLink OFF".
       Page p;
       p.wordShown = {false, true, false, true};
       return p;
     }(),
     2,
     "VLink OFF",
     bodyTag(kInitialPalette)},
    {"words button hides all",
     {toggleWords()},
     [] {
       Page p;
       p.wordShown = {false, false, false, false};
       // The button's own state is part of the page, so it must be expected here, and undo has to
       // restore it along with the four words.
       p.wordsButtonShows = true;
       return p;
     }(),
     1,
     "Text OFF",
     bodyTag(kInitialPalette)},
    // Decided by Text alone: with Text hidden by hand, the button shows all four.
    {"words button after Text off by hand",
     {word(0, false), toggleWords()},
     Page{},
     2,
     "Text OFF",
     bodyTag(kInitialPalette)},
    {"words button twice",
     {toggleWords(), toggleWords()},
     Page{},
     2,
     "Text ON",
     bodyTag(kInitialPalette)},
    {"picture removed then loaded is one step",
     {picture(1), picture(kNoPicture, kLoadPictureRun), picture(2, kLoadPictureRun)},
     [] {
       // Picture 1 is a step by itself. Removing it opens the load run and picture 2 joins that
       // run, so one undo brings back picture 1 and not the empty moment between.
       Page p;
       p.picture = 2;
       return p;
     }(),
     2,
     "Load Picture",
     bodyTag(kInitialPalette)},
};

TEST_P(PageSequences, GiveThePageTheirStepsAndTexts) {
  const Sequence &s = GetParam();
  PageModel m;
  // All edits go to the same model in table order, because runs and undo names depend on what came
  // just before.
  for (const Edit &e : s.edits)
    e.apply(m);
  EXPECT_EQ(m.page(), s.expected);
  EXPECT_EQ(m.stepCount(), s.steps);
  EXPECT_EQ(m.undoName(), s.undoName);
  EXPECT_EQ(sendText(m.page()), s.sendText);
  // Every step taken back gives the page the model started with.
  while (m.canUndo())
    m.undo();
  EXPECT_EQ(m.page(), Page{});
}

// Test names may hold only letters, digits and underscores, so "field over 255 clamps" becomes
// "field_over_255_clamps". Two table names that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Edits, PageSequences, ::testing::ValuesIn(kSequences),
                         [](const auto &info) {
                           std::string n = info.param.name;
                           for (char &c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(PageModel, AnnouncesEachActionOnceWithWhatChanged) {
  PageModel m;
  std::vector<PageChanges> heard;
  m.setListener([&](const Page &, PageChanges what) { heard.push_back(what); });

  m.setColour(Slot::Link, {0, 255, 0}); // three channels, one announcement
  // Stops the test here if nothing was heard, because the lines below index into the list.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0] & kColoursChanged);
  EXPECT_TRUE(heard[0] & kRecalculated);
  EXPECT_TRUE(heard[0] & kHistoryChanged);
  EXPECT_FALSE(heard[0] & (kWordsChanged | kModeChanged | kPictureChanged));

  // A field left unedited recalculates and records nothing.
  m.commitField(0, "255");
  ASSERT_EQ(heard.size(), 2u);
  // Compared whole, not bit by bit: committing 255 over 255 must report neither a colour change
  // nor a history change.
  EXPECT_EQ(heard[1], PageChanges{kRecalculated});

  m.setWordShown(1, false);
  ASSERT_EQ(heard.size(), 3u);
  // Hiding a word leaves the colour text alone, so kRecalculated must be absent.
  EXPECT_EQ(heard[2], PageChanges{kWordsChanged | kHistoryChanged});

  m.undo();
  ASSERT_EQ(heard.size(), 4u);
  // Undo announces the same kinds of change as the edit it takes back.
  EXPECT_EQ(heard[3], PageChanges{kWordsChanged | kHistoryChanged});
}

TEST(PageModel, RecalculatedOnlyAfterAColourEditOrCommit) {
  PageModel m;
  EXPECT_FALSE(m.recalculated());
  m.setWordShown(0, false);
  m.setMode(SendMode::Style);
  m.setPicture(3);
  EXPECT_FALSE(m.recalculated()) << "the tag keeps its stored text";
  // Back's red is already 255, so it is the commit itself that sets the flag, not a changed value.
  m.commitField(0, "255");
  EXPECT_TRUE(m.recalculated());
}

TEST(PageModel, CommitFieldReturnsTheCommittedText) {
  PageModel m;
  // The return value is what the field should show afterwards: 300 is clamped to 255, empty text
  // counts as 0, and 0x1F is read as hexadecimal, 1 * 16 + 15 = 31.
  EXPECT_EQ(m.commitField(4, "300"), "255");
  EXPECT_EQ(m.commitField(4, ""), "0");
  EXPECT_EQ(m.commitField(4, "0x1F"), "31");
  EXPECT_EQ(m.commitField(4, "12a"), std::nullopt);
  // The refused "12a" left the 31 of the commit before it.
  EXPECT_EQ(m.page().colours[Slot::Text].g, 31);
  // There are 15 channels, so 99 is out of range. Comparing the whole palette next shows that
  // nothing was written elsewhere.
  EXPECT_EQ(m.commitField(99, "1"), std::nullopt);
  EXPECT_EQ(m.page().colours,
            (Palette{{{{255, 255, 255}, {0, 31, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}}}));
}

TEST(PageModel, UndoAndRedoWalkTheSteps) {
  PageModel m;
  m.setColour(Slot::Back, {1, 2, 3});
  m.setMode(SendMode::Style);
  // The third argument names the step in place of the default "Back colour".
  m.setColour(Slot::Back, {4, 5, 6}, "Fix");
  EXPECT_EQ(m.undoName(), "Fix");
  m.undo();
  EXPECT_EQ(m.page().colours[Slot::Back], (Rgb{1, 2, 3}));
  EXPECT_EQ(m.redoName(), "Fix");
  EXPECT_EQ(m.undoName(), "Style");
  m.undo();
  m.undo();
  EXPECT_EQ(m.page(), Page{});
  EXPECT_FALSE(m.canUndo());
  m.undo(); // nothing left: nothing happens
  EXPECT_EQ(m.page(), Page{});
  // Two redos out of three leave "Fix" still waiting, which gives the new edit below something to
  // discard.
  m.redo();
  m.redo();
  EXPECT_EQ(m.page().mode, SendMode::Style);

  // A new edit ends what could be redone.
  m.setWordShown(3, false);
  EXPECT_FALSE(m.canRedo());
  EXPECT_EQ(m.redoName(), "");
  // Two redone steps and the new one; the discarded "Fix" is not counted.
  EXPECT_EQ(m.stepCount(), 3u);
}

TEST(PageModel, UndoEndsTheOpenRun) {
  PageModel m;
  m.setChannel(0, 10, sliderRun(0));
  m.undo();
  // The same slider again starts a step of its own rather than growing the undone one.
  m.setChannel(0, 20, sliderRun(0));
  // The undone step gave way to the new one, so the count is 1 and not 2.
  EXPECT_EQ(m.stepCount(), 1u);
  m.undo();
  EXPECT_EQ(m.page(), Page{});
}

TEST(PageModel, KeepsTheNewestStepsUpToItsDepth) {
  PageModel m;
  // The values alternate 1, 0, 1, 0, so every call changes the page, and without a run key each is
  // a step of its own.
  for (int i = 0; i < 1500; ++i)
    m.setChannel(0, static_cast<std::uint8_t>(i % 2 ? 0 : 1));
  EXPECT_EQ(m.stepCount(), PageModel::kDefaultDepth);
  int undone = 0;
  while (m.canUndo()) {
    m.undo();
    ++undone;
  }
  EXPECT_EQ(undone, 1000);
  // 500 of the 1500 went: the page they lead back to is the one after step 500.
  EXPECT_EQ(m.page().colours[Slot::Back].r, 0);
}

TEST(PageModel, HeldPicturesAreThoseAStepCanBringBack) {
  // With room for only three steps, a few edits are enough to push old ones out.
  PageModel m(Page{}, 3);
  m.setPicture(1);
  m.setPicture(2);
  m.setPicture(3);
  auto held = m.heldPictures();
  // Sorted first, so that the test does not depend on the order in which the pictures are listed.
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<PictureId>{1, 2, 3}));
  // The steps left are 1 to 2, 2 to 3 and 3 to 4. A step holds the picture on both its sides, so 1
  // stays until the step to 2 goes as well.
  m.setPicture(4); // the step that brought picture 1 is past the depth
  held = m.heldPictures();
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<PictureId>{1, 2, 3, 4}));
  m.setPicture(kNoPicture);
  held = m.heldPictures();
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<PictureId>{2, 3, 4}));
  // Two undos return to picture 3. The mode edit then discards both undone steps, leaving 2 to 3
  // and the mode.
  m.undo();
  m.undo();
  m.setMode(SendMode::Style); // ends the redo of pictures 4 and none
  held = m.heldPictures();
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<PictureId>{2, 3}));
}

// Any sequence of edits, undone to the start, gives the first page; redone to
// the end, the last (where the history is deep enough to keep them all). A
// view that keeps the pictures it decoded and lets them go only when told that
// steps were dropped keeps exactly the held ones.
TEST(PageModel, UndoToTheStartAndRedoToTheEndForAnyEdits) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 200; ++round) {
    // Every other round keeps 8 steps, so that the oldest go too.
    const std::size_t depth = round % 2 ? PageModel::kDefaultDepth : 8;
    PageModel m(Page{}, depth);
    // Stands for the view's store of decoded pictures: it grows when a picture is set and shrinks
    // only in the listener.
    std::set<PictureId> kept;
    m.setListener([&m, &kept](const Page &, PageChanges what) {
      if (!(what & kStepsDropped)) return;
      const auto held = m.heldPictures();
      std::erase_if(kept, [&held](PictureId id) {
        return std::find(held.begin(), held.end(), id) == held.end();
      });
    });
    const int count = std::uniform_int_distribution<int>(1, 60)(rng);
    const auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    PictureId nextPicture = 1;
    for (int i = 0; i < count; ++i) {
      const auto ch = static_cast<std::size_t>(pick(15));
      switch (pick(10)) {
      case 0: m.setChannel(ch, static_cast<std::uint8_t>(pick(256)), sliderRun(ch)); break;
      case 1: m.setChannel(ch, static_cast<std::uint8_t>(pick(256))); break;
      // Goes up to 399, so clamped values take part too.
      case 2: m.commitField(ch, std::to_string(pick(400))); break;
      case 3:
        m.setColour(kSlots[static_cast<std::size_t>(pick(5))],
                    {static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256)),
                     static_cast<std::uint8_t>(pick(256))});
        break;
      case 4: m.setWordShown(static_cast<std::size_t>(pick(4)), pick(2) == 0); break;
      case 5: m.toggleWords(); break;
      case 6: m.setMode(pick(2) ? SendMode::Html : SendMode::Style); break;
      case 7: {
        // Ids are handed out once and never reused, so a dropped picture cannot return under its
        // old number.
        const PictureId id = pick(3) ? nextPicture++ : kNoPicture;
        if (id != kNoPicture) kept.insert(id); // decoded before the edit, as the window does
        m.setPicture(id, pick(2) ? kLoadPictureRun : kNoRun);
        break;
      }
      case 8: m.endRun(); break;
      case 9: pick(2) ? m.undo() : m.redo(); break;
      }
      const auto held = m.heldPictures();
      // Checked after each edit and in both directions: a picture released too early and one kept
      // too long both fail.
      ASSERT_EQ(kept, std::set<PictureId>(held.begin(), held.end())) << "round " << round;
    }
    // Redo first, so that the end is the furthest page the history knows.
    while (m.canRedo())
      m.redo();
    const Page last = m.page();
    std::size_t undone = 0;
    while (m.canUndo()) {
      m.undo();
      ++undone;
    }
    // At depth 8 the earliest steps may be gone, and then undo stops at a later page than the
    // first.
    if (depth == PageModel::kDefaultDepth) {
      ASSERT_EQ(m.page(), Page{}) << "round " << round;
    }
    // stepCount() includes undone steps, so it still equals the number just taken back.
    ASSERT_EQ(undone, m.stepCount());
    while (m.canRedo())
      m.redo();
    ASSERT_EQ(m.page(), last) << "round " << round;
  }
}

} // namespace
