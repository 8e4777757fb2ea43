/*
 * Builds a table row with a caption and a text field from a layout registered in code, and places
 * the field by a movable offset. Loading registers the layout first, so callers need no set-up
 * step. Changing the offset only marks the cell for layout; layoutSubviews then works out the
 * frames.
 */
#include "MyProfileNameCell.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {
constexpr double kInset = 15, kGap = 8, kTitleWidth = 100;
}

// The once flag makes repeated calls harmless: loadFromLayout calls this each time.
void MyProfileNameCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("MyProfileNameCell", [](ViewController*) -> std::shared_ptr<View> {
      auto cell = std::make_shared<MyProfileNameCell>();
      cell->setFrame({0, 0, 320, 44});
      cell->setSelectionStyle(TableViewCellSelectionStyle::None);
      cell->titleLabel_ =
          Layouts::add(cell->contentView(), std::make_shared<Label>(Rect{kInset, 0, kTitleWidth, 44}), "titleLabel");
      cell->titleLabel_->setFont(Font::systemFont(15));
      // The field starts with an empty frame because layoutSubviews gives it one.
      cell->inputName_ = Layouts::add(cell->contentView(), std::make_shared<TextField>(Rect{}), "inputName");
      cell->inputName_->setFont(Font::systemFont(16));
      cell->awakeFromNib();
      return cell;
    });
  });
}

// Gives null if the layout yields no cell of this type, so the result needs a check.
std::shared_ptr<MyProfileNameCell> MyProfileNameCell::loadFromLayout(const std::string& reuseIdentifier) {
  registerLayouts();
  auto cell = std::dynamic_pointer_cast<MyProfileNameCell>(Layouts::load("MyProfileNameCell"));
  if (cell) cell->setReuseIdentifier(reuseIdentifier);
  return cell;
}

void MyProfileNameCell::setLblRightConstant(double c) {
  lblRight_ = c;
  setNeedsLayout();
}

void MyProfileNameCell::layoutSubviews() {
  PaddingTableViewCell::layoutSubviews();
  const Rect content = contentView()->bounds();
  titleLabel_->setFrame({kInset, 0, kTitleWidth, content.height()});
  // With the caption's width taken off, the field starts where the caption starts (the gap stays
  // only between a shown caption and the field).
  const double x = std::max(kInset, kInset + kTitleWidth + kGap + lblRight_ - (lblRight_ < 0 ? kGap : 0));
  const double height = std::min(30.0, content.height());
  // In a row 320 by 44, an offset of 0 puts the field at x = 15 + 100 + 8 = 123 with width 182; an
  // offset of -100 puts it at 15 with width 290. Its height is at most 30, centred at y = 7, and
  // the width never falls below zero.
  inputName_->setFrame({x, (content.height() - height) / 2, std::max(0.0, content.width() - kInset - x), height});
}
