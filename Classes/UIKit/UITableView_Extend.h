#pragma once
// A table reload that fades the new rows in from the bottom.
#include "platform/ui/TableView.h"

class UITableView_Extend {
 public:
  static constexpr const char* kReloadAnimationKey = "UITableViewReloadDataAnimationKey";
  static void reloadData(platform::ui::TableView& table, bool animated);
};

// The same operation, declared by a second category.
class UITableView_StlyedReload {
 public:
  static void reloadData(platform::ui::TableView& table, bool animated) {
    UITableView_Extend::reloadData(table, animated);
  }
};
