#pragma once
// A cell with a title and a switch, loaded from the layout "TitleandSwitchCell" (or its tablet
// variant) and dequeued under the same identifier.
#include <memory>
#include <string>

#include "PaddingTableViewCell.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"

class TitleandSwitchCell : public PaddingTableViewCell {
 public:
  TitleandSwitchCell() : PaddingTableViewCell(platform::ui::TableViewCellStyle::Default, "TitleandSwitchCell") {}
  std::string className() const override { return "TitleandSwitchCell"; }
  // Loads the cell from its layout ("TitleandSwitchCell" or "TitleandSwitchCell_iPad").
  static std::shared_ptr<TitleandSwitchCell> loadFromLayout(const std::string& layoutName = "TitleandSwitchCell");
  // Registers the built-in layouts of the cell (done on first load).
  static void registerLayouts();

  std::shared_ptr<platform::ui::Label> title;
  std::shared_ptr<platform::ui::Switch> switchBtn;
};
