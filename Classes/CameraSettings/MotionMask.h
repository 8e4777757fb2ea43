#pragma once
// The camera's motion mask text and the 5 x 5 grid of the active area page, in the three firmware
// families' forms, and the grid's geometry. Pure functions: no views, no input or output.
//
// Cell states are "0"/"1" texts by cell index (row x columns + column), as the grid view takes and
// gives them.
//   ORVEL: one character per cell, "0" or "1" (a character reading as a non-zero number is on).
//   TAVRA: 300 hex digits, 30 lines of 5 pairs; each cell row takes 6 lines; a cell is on when any of
//          its 6 pairs is not "00". Written as "FF"/"00".
//   GANTO: 128 hex digits, 512 bits as 16 rows of 32; cell rows group bit rows 3,3,4,3,3 and cell
//          columns group bit columns 7,6,6,6,7; a cell is on when any bit of its block is set.
// Texts in none of these forms (too short, odd length, a GANTO digit that is not hex) read as all
// cells on, so a camera's odd mask opens fully active and, left untouched, is never rewritten.
// Lower-case hex digits are accepted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace motion_mask {

enum class Family { None, Orvel, Tavra, Ganto };

// The family of a "device_feature" entry list: the first of ORVEL, TAVRA, GANTO present (compared
// without regard to case).
Family familyOf(const std::vector<std::string>& deviceFeatures);

struct Grid {
  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<std::string> states;  // by cell index; may hold more than columns x rows (TAVRA, ORVEL)
};

// The mask as cell states; a family of None gives a 0 x 0 grid.
Grid decode(Family family, std::string_view mask);
// The mask text of 5 x 5 cell states (missing states count as off); none for the family None.
std::optional<std::string> encode(Family family, const std::vector<std::string>& states);

// ---- grid geometry ----
// The size a grid is built with: -1 x -1 (no size given) builds 3 x 3; other negatives build none.
struct Size2 {
  int32_t columns = 0;
  int32_t rows = 0;
};
Size2 builtSize(int32_t columns, int32_t rows);
// A cell's frame in a view of the given size: a 1-wide margin, cells sharing their borders.
platform::ui::Rect cellFrame(platform::ui::Size view, Size2 size, int32_t index);
// The drag rectangle from its start to the current point; empty (at 0, 0) when the two are level.
platform::ui::Rect dragRect(platform::ui::Point origin, platform::ui::Point current);
// Whether two rectangles meet, their edges included (a point on a shared border meets both cells).
bool meets(const platform::ui::Rect& a, const platform::ui::Rect& b);

}  // namespace motion_mask
