/*
 * Converts between the mask texts of three device families and a flat, row-by-row list of "0"/"1"
 * states for a 5 x 5 grid, and supplies the geometry for the cell view. familyOf picks the family
 * from the device's features; decode and encode then branch on it, and both directions share the
 * same layout constants, so changing one affects reading and writing alike. A text too short for
 * its family decodes to a grid with everything on, while encoding treats missing states as off.
 * Nothing is kept between calls.
 */
#include "MotionMask.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace motion_mask {
namespace {

constexpr int32_t kSide = 5;
constexpr size_t kCells = kSide * kSide;
// 5 rows x 6 lines x 5 pairs x 2 digits = 300; this must stay in step with kSide and
// kTavraLinesPerRow.
constexpr size_t kTavraDigits = 300;
constexpr size_t kTavraLinesPerRow = 6;
// 128 hex digits are 512 bits, which is 16 lines of 32 bits. The row groups below must therefore
// add up to 16 and the column groups to 32.
constexpr size_t kGantoDigits = 128;
constexpr size_t kGantoBitColumns = 32;
constexpr std::array<int32_t, kSide> kGantoRowGroups = {3, 3, 4, 3, 3};
constexpr std::array<int32_t, kSide> kGantoColumnGroups = {7, 6, 6, 6, 7};

std::string upperFamily(std::string s) {
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
  // plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Grid allOn() {
  return Grid{kSide, kSide, std::vector<std::string>(kCells, "1")};
}

// The group an index falls into, by subtracting the group sizes in order; -1 past the last.
int32_t gridGroupOf(int32_t index, const std::array<int32_t, kSide>& sizes) {
  // Index 7 with the row groups 3, 3, 4, 3, 3 goes 4, 1, -3 and so falls into group 2.
  for (int32_t g = 0; g < kSide; ++g) {
    index -= sizes[static_cast<size_t>(g)];
    if (index < 0) return g;
  }
  return -1;
}

// Any text other than "0" or an empty one counts as on, even "00".
bool isOn(const std::vector<std::string>& states, size_t i) {
  return i < states.size() && states[i] != "0" && !states[i].empty();
}

Grid decodeOrvel(std::string_view mask) {
  if (mask.size() < kCells) return allOn();
  Grid g{kSide, kSide, {}};
  // Every character gives a state, so a mask longer than 25 yields more states than the grid has
  // cells.
  g.states.reserve(mask.size());
  // A character is on when it reads as a non-zero number; anything but a digit reads as 0.
  for (char c : mask) g.states.push_back(c >= '1' && c <= '9' ? "1" : "0");
  return g;
}

Grid decodeTavra(std::string_view mask) {
  if (mask.size() < kTavraDigits || mask.size() % 2 != 0) return allOn();
  const size_t pairs = mask.size() / 2;
  const size_t pairsPerRow = kSide * kTavraLinesPerRow;
  // Rounded up, so that a longer mask has room for its last pairs: 300 digits give 150 pairs and 5
  // rows, 302 digits give 151 pairs and 6 rows.
  const size_t rows = (pairs + pairsPerRow - 1) / pairsPerRow;
  Grid g{kSide, kSide, std::vector<std::string>(rows * kSide, "0")};
  // One pair other than "00" in any of a row's six lines switches the state on. Pair 37 lies in
  // row 37 / 30 = 1, column 37 % 5 = 2, which is state 7.
  for (size_t p = 0; p < pairs; ++p)
    if (mask.substr(2 * p, 2) != "00") g.states[(p / pairsPerRow) * kSide + p % kSide] = "1";
  return g;
}

Grid decodeGanto(std::string_view mask) {
  if (mask.size() < kGantoDigits) return allOn();
  // Checked before any bit is used, since hexValue's -1 has all its bits set and would read as on.
  // Digits after the first 128 are ignored.
  for (size_t i = 0; i < kGantoDigits; ++i)
    if (hexValue(mask[i]) < 0) return allOn();
  Grid g{kSide, kSide, std::vector<std::string>(kCells, "0")};
  for (size_t d = 0; d < kGantoDigits; ++d) {
    const int v = hexValue(mask[d]);
    for (int b = 0; b < 4; ++b) {
      if (!(v & (8 >> b))) continue;
      const size_t bit = d * 4 + static_cast<size_t>(b);
      const int32_t row = gridGroupOf(static_cast<int32_t>(bit / kGantoBitColumns), kGantoRowGroups);
      const int32_t col = gridGroupOf(static_cast<int32_t>(bit % kGantoBitColumns), kGantoColumnGroups);
      if (row >= 0 && col >= 0) g.states[static_cast<size_t>(row * kSide + col)] = "1";
    }
  }
  return g;
}

// Writes each row's ten-digit line six times, the layout decodeTavra folds back into one state per
// cell.
std::string encodeTavra(const std::vector<std::string>& states) {
  std::string out;
  out.reserve(kTavraDigits);
  for (size_t row = 0; row < kSide; ++row) {
    std::string line;
    for (size_t col = 0; col < kSide; ++col) line += isOn(states, row * kSide + col) ? "FF" : "00";
    for (size_t i = 0; i < kTavraLinesPerRow; ++i) out += line;
  }
  return out;
}

// Stretches each state over its column and row group, then packs four bits per digit. With only
// state 0 on, the first three lines are seven ones and 25 zeros, "FE000000", and the rest are
// zeros.
std::string encodeGanto(const std::vector<std::string>& states) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bits;
  bits.reserve(kGantoDigits * 4);
  for (size_t row = 0; row < kSide; ++row) {
    std::string line;
    for (size_t col = 0; col < kSide; ++col)
      line.append(static_cast<size_t>(kGantoColumnGroups[col]), isOn(states, row * kSide + col) ? '1' : '0');
    for (int32_t i = 0; i < kGantoRowGroups[row]; ++i) bits += line;
  }
  std::string out;
  out.reserve(kGantoDigits);
  for (size_t i = 0; i + 4 <= bits.size(); i += 4) {
    int v = 0;
    for (size_t b = 0; b < 4; ++b) v = v * 2 + (bits[i + b] == '1');
    out += kHex[v];
  }
  return out;
}

}  // namespace

// Compares without regard to case. The order of this table decides, not that of the features: a
// device listing both TAVRA and ORVEL is Orvel.
Family familyOf(const std::vector<std::string>& deviceFeatures) {
  for (auto [name, family] : {std::pair{"ORVEL", Family::Orvel}, std::pair{"TAVRA", Family::Tavra},
                              std::pair{"GANTO", Family::Ganto}})
    for (const auto& f : deviceFeatures)
      if (upperFamily(f) == name) return family;
  return Family::None;
}

Grid decode(Family family, std::string_view mask) {
  switch (family) {
    case Family::Orvel:
      return decodeOrvel(mask);
    case Family::Tavra:
      return decodeTavra(mask);
    case Family::Ganto:
      return decodeGanto(mask);
    case Family::None:
      break;
  }
  return Grid{};
}

// Reads only the first 25 states, whatever the list's length. Without a family there is no text,
// which differs from a text with everything off.
std::optional<std::string> encode(Family family, const std::vector<std::string>& states) {
  switch (family) {
    case Family::Orvel: {
      std::string out;
      for (size_t i = 0; i < kCells; ++i) out += isOn(states, i) ? '1' : '0';
      return out;
    }
    case Family::Tavra:
      return encodeTavra(states);
    case Family::Ganto:
      return encodeGanto(states);
    case Family::None:
      break;
  }
  return std::nullopt;
}

// Only the pair -1, -1 means the default size; -1 x 4 becomes 0 x 4, which has no cells. Applying
// it to its own result changes nothing, so callers may store the result and pass it in again.
Size2 builtSize(int32_t columns, int32_t rows) {
  if (columns == -1 && rows == -1) return {3, 3};
  return {std::max(columns, 0), std::max(rows, 0)};
}

platform::ui::Rect cellFrame(platform::ui::Size view, Size2 size, int32_t index) {
  if (size.columns <= 0 || size.rows <= 0) return {};
  // Taking off 2 leaves a margin of 1 on each side. In a view 302 wide with 3 columns, w is 100
  // and index 4 (row 1, column 1) starts at x = 101.
  const double w = (view.width - 2) / size.columns;
  const double h = (view.height - 2) / size.rows;
  const int32_t row = index / size.columns, col = index % size.columns;
  return {w * col + 1, h * row + 1, w, h};
}

// Each case picks the top left corner for one drag direction. Points sharing an x or a y match
// none and give the empty rectangle at 0, 0.
platform::ui::Rect dragRect(platform::ui::Point o, platform::ui::Point p) {
  if (o.x < p.x && o.y < p.y) return {o.x, o.y, p.x - o.x, p.y - o.y};
  if (o.x < p.x && o.y > p.y) return {o.x, p.y, p.x - o.x, o.y - p.y};
  if (o.x > p.x && o.y > p.y) return {p.x, p.y, o.x - p.x, o.y - p.y};
  if (o.x > p.x && o.y < p.y) return {p.x, o.y, o.x - p.x, p.y - o.y};
  return {};
}

bool meets(const platform::ui::Rect& a, const platform::ui::Rect& b) {
  // The comparisons include equality, so touching edges meet: x = 101 belongs both to a cell
  // spanning 1 to 101 and to one spanning 101 to 201. A zero-size rectangle works as a point.
  return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
}

}  // namespace motion_mask
