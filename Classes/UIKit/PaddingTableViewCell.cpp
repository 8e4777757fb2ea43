/*
 * Insets a cell's frame by its padding on both sides.
 */
#include "PaddingTableViewCell.h"

// With padding 50, a row 768 wide becomes 668 wide starting at 50. A padding set later counts from
// the next call.
void PaddingTableViewCell::setFrame(const platform::ui::Rect& f) {
  TableViewCell::setFrame({f.x() + padding_, f.y(), f.width() - 2 * padding_, f.height()});
}
