#pragma once
// A controller whose view is a table it serves as data source and delegate. The table loads its
// data when it first appears; a selection is cleared each time the page appears again.
#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain, std::string nibName = {})
      : ViewController(std::move(nibName)), style_(style) {}
  std::string className() const override { return "TableViewController"; }
  TableViewStyle tableStyle() const { return style_; }
  std::shared_ptr<TableView> tableView();
  void setTableView(std::shared_ptr<TableView> tv);
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool c) { clearsSelection_ = c; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setEditing(bool e, bool animated) override;

 private:
  TableViewStyle style_;
  std::shared_ptr<TableView> table_;
  bool clearsSelection_ = true;
  bool loadedOnce_ = false;
};

}  // namespace platform::ui
