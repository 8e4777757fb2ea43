/*
 * One section of rows, each backed by the listArray_ entry of the same index. The object is its
 * own table data source and delegate, and holds the hub and the root navigation controller weakly,
 * so it keeps neither alive. The recorder's ID is kept for the whole life of the page because both
 * opening a channel and signing out need it.
 */
#pragma once
// The tablet's list of a recorder's camera channels; a channel opens the tablet live page in the
// recorder mode. Leaving the list signs out of the recorder.
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class TessaraGlobalHandler;

class NVRListVC : public platform::ui::ViewController,
                  public platform::ui::TableViewDataSource,
                  public platform::ui::TableViewDelegate {
 public:
  // A devArray that is not an array becomes an empty list, which shows no rows.
  NVRListVC(std::shared_ptr<platform::ui::NavigationController> rootNavi, std::string tessaraID,
            const platform::Value& devArray);
  ~NVRListVC() override;
  std::string className() const override { return "NVRListVC"; }
  // Null until loadView has run.
  const std::shared_ptr<platform::ui::TableView>& infoTable() const { return infoTable_; }
  const platform::Value& listArray() const { return listArray_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return static_cast<int64_t>(listArray_.size());
  }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  // Safe to repeat: calls after the first do nothing.
  void signOut();
  std::weak_ptr<platform::ui::NavigationController> rootNaviController_;
  std::string tessaraID_;
  // Set in the constructor and not changed afterwards, so row numbers stay valid while the page is
  // open.
  platform::Value listArray_;
  std::shared_ptr<platform::ui::TableView> infoTable_;
  bool signedOut_ = false;
  // Weak because the destructor may run after the hub is gone; signOut locks it first.
  std::weak_ptr<TessaraGlobalHandler> hub_;
};
