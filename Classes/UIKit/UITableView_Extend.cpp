/*
 * Reloads the table at once; when animated, a 0.3 second fade is then added to its layer.
 */
#include "UITableView_Extend.h"

using namespace platform::ui;

void UITableView_Extend::reloadData(TableView& table, bool animated) {
  table.reloadData();
  if (!animated) return;
  LayerTransition t;
  t.type = "fade";
  t.subtype = "fromBottom";
  t.timingFunction = "easeInEaseOut";
  t.fillMode = "both";
  t.duration = 0.3;
  table.layer().addAnimation(t, kReloadAnimationKey);
}
