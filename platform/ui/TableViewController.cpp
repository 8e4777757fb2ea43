/*
 * Runs a screen whose view is a table, with the controller as its data source and delegate; rows
 * are first loaded on first appearance.
 */
#include "platform/ui/TableViewController.h"

namespace platform::ui {

std::shared_ptr<TableView> TableViewController::tableView() {
  view();
  return table_;
}

void TableViewController::setTableView(std::shared_ptr<TableView> tv) {
  table_ = std::move(tv);
  if (!table_) return;
  // Needs a shared_ptr to already own this controller, so it cannot run from a constructor; the
  // table gets only weak references back.
  auto self = std::static_pointer_cast<TableViewController>(shared_from_this());
  table_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
  table_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
  setView(table_);
}

void TableViewController::loadView() {
  if (!nibName().empty()) {
    ViewController::loadView();
    // A nib whose root view is not a table falls through to the table built below.
    if (auto tv = std::dynamic_pointer_cast<TableView>(view())) {
      setTableView(tv);
      return;
    }
  }
  auto tv = std::make_shared<TableView>(Application::shared().screenBounds(), style_);
  tv->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setTableView(tv);
}

void TableViewController::viewWillAppear(bool animated) {
  auto tv = tableView();
  if (!tv) return;
  if (!loadedOnce_) {
    loadedOnce_ = true;
    tv->reloadData();
  } else if (clearsSelection_) {
    // The list is a copy, so deselecting can shrink the table's own set mid-loop.
    for (auto& ip : tv->indexPathsForSelectedRows()) tv->deselectRowAtIndexPath(ip, animated);
  }
}

void TableViewController::setEditing(bool e, bool animated) {
  ViewController::setEditing(e, animated);
  if (auto tv = tableView()) tv->setEditing(e, animated);
}

}  // namespace platform::ui
