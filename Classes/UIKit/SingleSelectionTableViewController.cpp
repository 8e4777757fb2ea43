/*
 * Shows a list of strings in a grouped table, marks the row equal to the current choice and hands
 * a tapped option to a callback. A tap stores the choice first, then runs the callback, then
 * reloads the table, and the reload moves the check mark because cellForRowAtIndexPath compares
 * each row with the stored choice.
 */
#include "SingleSelectionTableViewController.h"

#include "PaddingTableViewCell.h"
#include "UIBarButtonItem_StyledButton.h"
#include "UnderlinedTableViewHeader.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

SingleSelectionTableViewController::SingleSelectionTableViewController(std::vector<std::string> contentArray,
                                                                       std::string defaultValue,
                                                                       SelectionAction selectionAction)
    : TableViewController(TableViewStyle::Grouped),
      selectionArray_(std::move(contentArray)),
      selectedOption_(std::move(defaultValue)),
      selectionAction_(std::move(selectionAction)) {}

void SingleSelectionTableViewController::viewDidLoad() {
  auto tv = tableView();
  tv->setRowHeight(isPad() ? 66 : 44);
  if (isPad()) tv->setBackgroundColor(Color::white());
  // The back button's handler holds the page weakly, so the button, which the page's navigation
  // item keeps, does not keep the page alive in turn.
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto self = std::static_pointer_cast<SingleSelectionTableViewController>(weak.lock()))
          self->onClickBackButton();
      }));
}

void SingleSelectionTableViewController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// The spacing of 5 must match the one given to the header in viewForHeaderInSection, or the
// reserved height and the header drawn in it would disagree.
double SingleSelectionTableViewController::heightForHeaderInSection(TableView& tv, int64_t) {
  return isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : tv.sectionHeaderHeight();
}

std::shared_ptr<View> SingleSelectionTableViewController::viewForHeaderInSection(TableView& tv, int64_t) {
  if (!isPad()) return nullptr;
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(title());
  return h;
}

std::shared_ptr<TableViewCell> SingleSelectionTableViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                         const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("CheckMarkCell");
  if (!cell) {
    auto c = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CheckMarkCell");
    c->setPadding(isPad() ? 50 : 0);
    c->setBackgroundColor(Color::white());
    cell = c;
  }
  const std::string& option = selectionArray_.at(static_cast<size_t>(ip.row));
  cell->textLabel()->setText(option);
  // Both text and mark are set on each call, None included, since a reused cell still carries
  // those of its former row. The match is by text: equal options are all marked, and a choice
  // missing from the list marks none.
  cell->setAccessoryType(option == selectedOption_ ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
  return cell;
}

void SingleSelectionTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= selectionArray_.size()) return;
  selectedOption_ = selectionArray_[static_cast<size_t>(ip.row)];
  // The callback may release the last outside reference to the page, for example by closing it;
  // this one keeps the page alive until the method returns.
  auto keep = shared_from_this();
  if (selectionAction_) selectionAction_(selectedOption_);
  tv.reloadData();
}
