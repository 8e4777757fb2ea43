#pragma once
// The choice page of a user who sets up a device without being signed in: create an account (the
// device's cloud information first, then the terms of use, then the creation form), sign in with
// an existing one, or, when the opener allows it, go on without one. The finish handler gets 0
// account created, 1 signed in (verified), 2 signed in (not verified), 3 went on without an
// account or the creation reported failure, 4 cancelled; without a handler, cancelling and going
// on close the presented flow.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes/Account/CreateTessaraAccountViewController.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ConsentsViewController;

class EnableTessaraViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public WCPDelegate,
                                    public tessaraSignInFinishedDelegate,
                                    public CreateTessaraAccountDelegate {
 public:
  using FinishHandler = std::function<void(uint64_t result)>;
  static constexpr const char* kLayoutName = "EnableTessaraViewController";
  enum Row : int64_t { kCreateAccount = 0, kSignIn = 1, kSkip = 2 };

  static std::shared_ptr<EnableTessaraViewController> initWithOnEnableTessaraServiceFinishHandler(
      FinishHandler handler);
  // The platform initialiser: no handler.
  static std::shared_ptr<EnableTessaraViewController> initWithNibName();
  explicit EnableTessaraViewController(FinishHandler handler = {});
  std::string className() const override { return "EnableTessaraViewController"; }
  static void registerLayouts();

  void setCanSkipEnableTessaraService(bool on);
  bool canSkipEnableTessaraService() const { return canSkip_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  void onClickCancelButton();
  void didTessaraSignInFinished(bool verified) override;
  void didCreateAccountFinished(bool ok) override;
  void onWCPDidReceiveData(const WCPResponseData& data) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  std::shared_ptr<EnableTessaraViewController> self();
  void createAccount();
  // The terms of use, presented over the flow; agreeing opens the creation form.
  void showTerms();
  void signIn();
  void finishOrClose(uint64_t result);

  FinishHandler handler_;
  bool canSkip_ = false;
  std::shared_ptr<platform::ui::TableView> tableView_;
};
