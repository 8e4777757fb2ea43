// The motion mask texts of the three camera families and the grid the active area page draws over
// the snapshot: decoding the camera's forms, writing them back, the odd masks that open all on, and
// the grid's touch model (taps, drags four ways, shared borders, a cancelled touch).
#include "Classes/CameraSettings/MotionMask.h"

#include <gtest/gtest.h>

#include <random>

#include "Classes/CameraSettings/MotionDetectionView.h"

namespace {

using motion_mask::Family;
using States = std::vector<std::string>;

// Builds 25 states, row by row for a 5 x 5 grid, with one cell on: cell 12 is row 2, column 2, the
// centre.
States single(size_t on) {
  States s(25, "0");
  s[on] = "1";
  return s;
}

States allBut(size_t off) {
  States s(25, "1");
  s[off] = "0";
  return s;
}

// The families have a fixed priority, Orvel before Tavra before Ganto, and letter case is ignored.
// The position in the list doesn't matter: "ganto" stands ahead of "TAVRA" in the first case, yet
// Tavra wins.
TEST(MotionMask, FamilyIsTheFirstOfOrvelTavraGanto) {
  EXPECT_EQ(motion_mask::familyOf({"PTZ", "ganto", "TAVRA"}), Family::Tavra);
  EXPECT_EQ(motion_mask::familyOf({"Ganto"}), Family::Ganto);
  EXPECT_EQ(motion_mask::familyOf({"tavra", "orvel"}), Family::Orvel);
  EXPECT_EQ(motion_mask::familyOf({"SDCARD"}), Family::None);
  EXPECT_EQ(motion_mask::familyOf({}), Family::None);
}

// Each family has to give back exactly the states it was given. Single-cell patterns expose a cell
// written to or read from the wrong place. All on is also what an unreadable mask decodes to, so
// the other patterns are the ones that prove the text was really read.
TEST(MotionMask, RoundTripsEveryFamily) {
  std::vector<States> patterns;
  for (size_t i = 0; i < 25; ++i) {
    patterns.push_back(single(i));
    patterns.push_back(allBut(i));
  }
  // A fixed seed and the raw low bit of mt19937 give the same 50 patterns on every run, so a
  // failure can be repeated.
  std::mt19937 rng(20261214);
  for (int n = 0; n < 50; ++n) {
    States s(25);
    for (auto& x : s) x = (rng() & 1) ? "1" : "0";
    patterns.push_back(s);
  }
  patterns.push_back(States(25, "0"));
  patterns.push_back(States(25, "1"));
  for (Family f : {Family::Orvel, Family::Tavra, Family::Ganto})
    for (const auto& s : patterns) {
      auto text = motion_mask::encode(f, s);
      // Must be an ASSERT: the next line dereferences the optional.
      ASSERT_TRUE(text);
      const auto g = motion_mask::decode(f, *text);
      EXPECT_EQ(g.columns, 5);
      EXPECT_EQ(g.rows, 5);
      EXPECT_EQ(g.states, s) << static_cast<int>(f) << " " << *text;
    }
}

TEST(MotionMask, WrittenForms) {
  const States corners = [] {
    States s(25, "0");
    s[0] = s[24] = "1";
    return s;
  }();
  EXPECT_EQ(*motion_mask::encode(Family::Orvel, corners), "1000000000000000000000001");
  // TAVRA: 6 identical lines per cell row, "FF" for an on cell.
  const std::string tavra = *motion_mask::encode(Family::Tavra, corners);
  // 30 lines of 5 two-digit pairs make 300 digits. Stopping here on a wrong size keeps the substr
  // calls below within the text.
  ASSERT_EQ(tavra.size(), 300u);
  for (int line = 0; line < 6; ++line) EXPECT_EQ(tavra.substr(line * 10, 10), "FF00000000");
  for (int line = 24; line < 30; ++line) EXPECT_EQ(tavra.substr(line * 10, 10), "00000000FF");
  EXPECT_EQ(tavra.substr(60, 180), std::string(180, '0'));
  // GANTO: the centre cell alone is bit rows 6-9, bit columns 13-18: 24 bits.
  const std::string ganto = *motion_mask::encode(Family::Ganto, single(12));
  // 16 bit rows of 32 bits, at 4 bits a digit, are 8 digits a row and 128 in all.
  ASSERT_EQ(ganto.size(), 128u);
  const std::string line = "00000000000001111110000000000000";  // 32 bits
  // Turns each group of 4 bits into one upper-case digit, so the length must be a multiple of 4.
  // The line above becomes "0007E000".
  auto hexOf = [](const std::string& bits) {
    std::string out;
    for (size_t i = 0; i < bits.size(); i += 4) out += "0123456789ABCDEF"[std::stoi(bits.substr(i, 4), nullptr, 2)];
    return out;
  };
  // 48 zeros are bit rows 0 to 5, then come the four rows of the centre cell, then 48 zeros for
  // rows 10 to 15.
  EXPECT_EQ(ganto, std::string(48, '0') + hexOf(line) + hexOf(line) + hexOf(line) + hexOf(line) + std::string(48, '0'));
  EXPECT_EQ(motion_mask::encode(Family::None, corners), std::nullopt);
}

TEST(MotionMask, ReadsTheCamerasForms) {
  struct Case {
    const char* what;
    Family family;
    std::string mask;
    States states;
  };
  std::string tavraSixth(300, '0');
  tavraSixth.replace(5 * 10 + 2 * 2, 2, "01");  // row 0, sixth line, column 2
  std::string tavraLong = std::string(300, '0') + "0A";  // a 151st pair: row 5, column 0
  States thirty(30, "0");
  thirty[25] = "1";
  std::string gantoBit(128, '0');
  // Digit 67 is bit row 8, digit 3. Column 15 lies within the centre's columns 13 to 18, so a
  // single bit out of the cell's 24 turns it on.
  gantoBit[8 * 8 + 3] = '1';  // bit row 8, bit columns 12-15: lowest bit is column 15 -> centre
  std::string gantoLower(128, '0');
  gantoLower[0] = 'f';  // bit columns 0-3 of bit row 0 -> cell 0
  std::string orvelLong = "1000000000000000000000001" + std::string("111");
  States orvelLongStates = single(0);
  orvelLongStates[24] = "1";
  orvelLongStates.insert(orvelLongStates.end(), 3, "1");
  const States on(25, "1");
  const std::vector<Case> cases = {
      {"orvel corners", Family::Orvel, "1000000000000000000000001", [] {
         States s(25, "0");
         s[0] = s[24] = "1";
         return s;
       }()},
      {"orvel longer keeps every character", Family::Orvel, orvelLong, orvelLongStates},
      {"orvel digits other than 1 are on", Family::Orvel, "2000000000000000000000000", single(0)},
      {"orvel short reads all on", Family::Orvel, "000000", on},
      {"tavra empty reads all on", Family::Tavra, "", on},
      {"tavra 299 reads all on", Family::Tavra, std::string(299, '0'), on},
      {"tavra odd over 300 reads all on", Family::Tavra, std::string(301, '0'), on},
      {"tavra one pair in the sixth line", Family::Tavra, tavraSixth, single(2)},
      {"tavra 302 digits reads 30 states", Family::Tavra, tavraLong, thirty},
      {"tavra lower-case pair", Family::Tavra, std::string(298, '0') + "ff", single(24)},
      {"ganto one bit in the centre block", Family::Ganto, gantoBit, single(12)},
      {"ganto lower-case digit", Family::Ganto, gantoLower, single(0)},
      {"ganto short reads all on", Family::Ganto, std::string(127, '0'), on},
      {"ganto non-hex reads all on", Family::Ganto, std::string(127, '0') + "G", on},
  };
  for (const auto& c : cases) {
    const auto g = motion_mask::decode(c.family, c.mask);
    EXPECT_EQ(g.states, c.states) << c.what;
    // The column count stays 5 even for masks that fall back to all on or carry extra states.
    EXPECT_EQ(g.columns, 5) << c.what;
  }
  const auto none = motion_mask::decode(Family::None, "11111");
  EXPECT_EQ(none.columns, 0);
  EXPECT_TRUE(none.states.empty());
}

// ---- the grid ----

class Grid : public ::testing::Test {
 protected:
  // 5 x 5 cells of 50 x 40 over a 252 x 202 view (1-wide margin).
  std::shared_ptr<MotionDetectionView> grid = std::make_shared<MotionDetectionView>(platform::ui::Rect{0, 0, 252, 202}, 1, 1);
  // Every test starts with all cells off. Column c spans x from 1 + 50c to 51 + 50c, and row r
  // spans y from 1 + 40r to 41 + 40r.
  void SetUp() override { grid->rebuildMDViewWithWnum(5, 5, States(25, "0")); }
  // Plays one whole touch: began at the first point, moved through the rest, ended at the last.
  // The path must not be empty; a single point sends no move and so is a tap.
  void touch(std::vector<platform::ui::Point> path) {
    auto at = [](platform::ui::Point p) { return platform::ui::Touches{platform::ui::Touch{p}}; };
    grid->touchesBegan(at(path.front()));
    for (size_t i = 1; i < path.size(); ++i) grid->touchesMoved(at(path[i]));
    grid->touchesEnded(at(path.back()));
  }
  std::vector<size_t> onCells() {
    std::vector<size_t> out;
    const auto v = grid->getMDAllValues();
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == "1") out.push_back(i);
    return out;
  }
};

TEST_F(Grid, TouchModel) {
  struct Case {
    const char* what;
    std::vector<platform::ui::Point> path;
    std::vector<size_t> on;
  };
  // A drag switches on the cells touched by the rectangle between its start and end, whichever way
  // it runs: (30, 30) to (120, 70) covers columns 0 to 2 and rows 0 to 1. A tap at x = 51 lies on
  // the edge of columns 0 and 1 and counts for both.
  const std::vector<Case> cases = {
      {"tap at a centre toggles it", {{126, 101}}, {12}},
      {"tap on a shared border toggles both", {{51, 20}}, {0, 1}},
      {"tap on a corner toggles four", {{51, 41}}, {0, 1, 5, 6}},
      {"drag right-down", {{30, 30}, {80, 60}, {120, 70}}, {0, 1, 2, 5, 6, 7}},
      {"drag left-up", {{120, 70}, {60, 50}, {30, 30}}, {0, 1, 2, 5, 6, 7}},
      {"drag right-up", {{30, 70}, {120, 30}}, {0, 1, 2, 5, 6, 7}},
      {"drag left-down", {{120, 30}, {30, 70}}, {0, 1, 2, 5, 6, 7}},
      {"level drag toggles the cell under the end", {{30, 30}, {130, 30}}, {2}},
  };
  for (const auto& c : cases) {
    // The grid is shared by all cases, so cells left on by one would spoil the next.
    grid->resetAll();
    touch(c.path);
    EXPECT_EQ(onCells(), c.on) << c.what;
    EXPECT_FALSE(grid->touchInProgress()) << c.what;
  }
}

TEST_F(Grid, TapsToggleDragsOnlySwitchOn) {
  touch({{126, 101}});
  touch({{126, 101}});
  EXPECT_TRUE(onCells().empty()) << "two taps leave the cell as it was";
  touch({{126, 101}});
  // Both points lie inside cell 12, which the third tap left on; a drag that toggled would switch
  // it off.
  touch({{110, 90}, {140, 110}});
  EXPECT_EQ(onCells(), std::vector<size_t>{12}) << "a drag over an on cell leaves it on";
  grid->resetAll();
  EXPECT_EQ(grid->getMDAllValues(), States(25, "0"));
}

TEST_F(Grid, CancelledTouchEndsTheSequence) {
  using platform::ui::Touch;
  grid->touchesBegan({Touch{{30, 30}}});
  // Ended normally, this drag would cover columns 0 to 3 in all five rows.
  grid->touchesMoved({Touch{{200, 180}}});
  grid->touchesCancelled({Touch{{200, 180}}});
  EXPECT_FALSE(grid->touchInProgress());
  EXPECT_TRUE(onCells().empty()) << "the cancelled drag changes nothing";
  touch({{226, 181}});
  EXPECT_EQ(onCells(), std::vector<size_t>{24}) << "the next tap starts afresh";
}

TEST(GridSize, BuiltSizeIsTheSizeGivenBack) {
  auto v = std::make_shared<MotionDetectionView>(platform::ui::Rect{0, 0, 92, 92});
  // A count of -1 selects the default of 3 x 3, hence nine cells.
  v->rebuildMDViewWithWnum(-1, -1, std::nullopt);
  EXPECT_EQ(v->cells().size(), 9u);
  EXPECT_EQ(v->getMDAllValues().size(), 9u);
  // Zero is taken literally, unlike -1: no columns means no cells and no values.
  v->rebuildMDViewWithWnum(0, 5, std::nullopt);
  EXPECT_TRUE(v->cells().empty());
  EXPECT_TRUE(v->getMDAllValues().empty());
  // The hit test keeps touches on cells for the grid itself.
  v->rebuildMDViewWithWnum(3, 3, std::nullopt);
  EXPECT_EQ(v->hitTest({45, 45}).get(), v.get());
  // Cell 4 is row 1, column 1. With a margin of 1, each cell is (92 - 2) / 3 = 30 wide, so it
  // starts at 1 + 30 = 31.
  const auto f = motion_mask::cellFrame({92, 92}, {3, 3}, 4);
  // The extra parentheses keep the macro from splitting the braced Rect at its commas.
  EXPECT_EQ(f, (platform::ui::Rect{31, 31, 30, 30}));
}

}  // namespace
