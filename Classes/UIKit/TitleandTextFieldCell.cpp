/*
 * Builds a cell with a title and a text field in code and files it with the layout registry under
 * the cell's own name. loadFromLayout registers the builder before it looks the name up, so
 * callers need no setup step.
 */
#include "TitleandTextFieldCell.h"

#include <mutex>

#include "platform/ui/Layouts.h"

using namespace platform::ui;

void TitleandTextFieldCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("TitleandTextFieldCell", [](ViewController*) -> std::shared_ptr<View> {
      auto cell = std::make_shared<TitleandTextFieldCell>();
      cell->setFrame({0, 0, 320, 44});
      cell->setSelectionStyle(TableViewCellSelectionStyle::None);
      auto title = std::make_shared<Label>(Rect{15, 0, 110, 44});
      auto field = std::make_shared<TextField>(Rect{130, 7, 175, 30});
      field->setAutoresizingMask(FlexibleWidth);
      field->setFont(Font::systemFont(15));
      cell->contentView()->addSubview(title);
      cell->contentView()->addSubview(field);
      cell->setTitle(title);
      cell->setTextField(field);
      // Comes after both setters, so code that runs on waking finds the title and the field
      // already in place.
      cell->awakeFromNib();
      return cell;
    });
  });
}

std::shared_ptr<TitleandTextFieldCell> TitleandTextFieldCell::loadFromLayout(const std::string& layoutName) {
  registerLayouts();
  // A layout that builds another type of view comes back as null through this cast.
  return std::dynamic_pointer_cast<TitleandTextFieldCell>(Layouts::load(layoutName));
}
