/*
 * Builds a table cell with a label on the left and a switch on the right, registered under two
 * layout names that differ in width and font size. loadFromLayout registers them before loading,
 * and returns null if the loaded view is not this cell type.
 */
#include "TitleandSwitchCell.h"

#include <mutex>

#include "platform/ui/Layouts.h"

using namespace platform::ui;

void TitleandSwitchCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto build = [](double width, double fontSize) {
      return [width, fontSize](ViewController*) -> std::shared_ptr<View> {
        auto cell = std::make_shared<TitleandSwitchCell>();
        cell->setFrame({0, 0, width, 44});
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        // At width 320 the label spans 15 to 245 and the switch 254 to 305, leaving 15 at the
        // right edge. When the cell widens, the label stretches and the switch keeps its distance
        // from that edge.
        cell->title = std::make_shared<Label>(Rect{15, 0, width - 90, 44});
        cell->title->setFont(Font::systemFont(fontSize));
        cell->title->setAutoresizingMask(FlexibleWidth);
        cell->switchBtn = std::make_shared<Switch>(Rect{width - 66, 6.5, 51, 31});
        cell->switchBtn->setAutoresizingMask(FlexibleLeftMargin);
        cell->contentView()->addSubview(cell->title);
        cell->contentView()->addSubview(cell->switchBtn);
        // Called last, once title and switchBtn are set and in the content view.
        cell->awakeFromNib();
        return cell;
      };
    };
    Layouts::registerLayout("TitleandSwitchCell", build(320, 17));
    Layouts::registerLayout("TitleandSwitchCell_iPad", build(768, 18));
  });
}

std::shared_ptr<TitleandSwitchCell> TitleandSwitchCell::loadFromLayout(const std::string& layoutName) {
  registerLayouts();
  return std::dynamic_pointer_cast<TitleandSwitchCell>(Layouts::load(layoutName));
}
