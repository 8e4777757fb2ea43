/*
 * Holds the options, the current choice and the tap handler by value, and the table callbacks read
 * them afresh whenever the table asks. The setters therefore change only the stored values: on a
 * page already showing, a new list or choice appears once the table reloads, which a tap does by
 * itself.
 */
#pragma once
// A one-section list of options with a check mark on the chosen one; each tap reports the option
// to a handler and moves the check mark. The page stays open.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"

class SingleSelectionTableViewController : public platform::ui::TableViewController {
 public:
  using SelectionAction = std::function<void(const std::string& option)>;
  // The default is compared with the options as text and need not be among them; the list then
  // opens with no check mark.
  SingleSelectionTableViewController(std::vector<std::string> contentArray, std::string defaultValue,
                                     SelectionAction selectionAction);
  std::string className() const override { return "SingleSelectionTableViewController"; }

  const std::vector<std::string>& selectionArray() const { return selectionArray_; }
  void setSelectionArray(std::vector<std::string> a) { selectionArray_ = std::move(a); }
  const std::string& selectedOption() const { return selectedOption_; }
  void setSelectedOption(std::string s) { selectedOption_ = std::move(s); }
  const std::string& sectionTitle() const { return sectionTitle_; }
  void setSectionTitle(std::string s) { sectionTitle_ = std::move(s); }
  const SelectionAction& selectionAction() const { return selectionAction_; }
  void setSelectionAction(SelectionAction a) { selectionAction_ = std::move(a); }

  void viewDidLoad() override;
  void onClickBackButton();

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return static_cast<int64_t>(selectionArray_.size());
  }
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  // A row outside the list is ignored, and without a handler the tap still moves the mark.
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  std::vector<std::string> selectionArray_;
  // Kept as text rather than as a row number, so the mark follows its option when the list is
  // replaced by one in another order.
  std::string selectedOption_;
  std::string sectionTitle_;
  SelectionAction selectionAction_;
};
