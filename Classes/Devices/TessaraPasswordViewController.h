#pragma once
// The one-row page on which the user types the admin password of a device found on the local
// network (layouts 0: for joining, 2: for viewing), or, in its promotion layout (1), is invited to
// join the device to the cloud service. It checks a typed password with the device through the
// hub, offers to remember a correct one on tablets, and tells its opener the outcome through the
// finish handler: 1 when its task is done, 0 when the user leaves. It never binds or opens a page
// itself; the opener pops or replaces it.
//
// The handler runs at most once: after the user left (or the task ended) a late answer of the
// device, or an alert still on screen, changes nothing for the opener.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/Setup/WCPDeviceBaseViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class TessaraPasswordViewController : public WCPDeviceBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::TextFieldDelegate,
                                      public platform::ui::AlertViewDelegate,
                                      public WCPDelegate {
 public:
  enum LayoutType : uint64_t { kLayoutJoin = 0, kLayoutPromotion = 1, kLayoutView = 2 };
  using FinishHandler = std::function<void(uint64_t result)>;
  // The longest password the field takes.
  static constexpr size_t kMaxPasswordLength = 30;
  static constexpr int64_t kTagPasswordWrong = 2305;
  static constexpr int64_t kTagRememberPassword = 2314;

  static std::shared_ptr<TessaraPasswordViewController> initWithLayoutType(uint64_t layoutType,
                                                                           const DeviceWCPInfo& info,
                                                                           FinishHandler onFinished);
  TessaraPasswordViewController(uint64_t layoutType, const DeviceWCPInfo& info, FinishHandler onFinished);
  std::string className() const override { return "TessaraPasswordViewController"; }
  // The layouts "TessaraPasswordViewController" and "TessaraPasswordViewController_iPad".
  static void registerLayouts();

  uint64_t layoutType() const { return layoutType_; }
  const std::string& strPassword() const { return strPassword_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  // The password field of the row (none in the promotion layout or before the row is made).
  std::shared_ptr<platform::ui::TextField> passwordField() const;
  bool isFinished() const { return finished_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  // Table.
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t) override;

  // Text field.
  bool textFieldShouldBeginEditing(platform::ui::TextField&) override { return true; }
  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  bool textFieldShouldEndEditing(platform::ui::TextField&) override { return true; }
  void textFieldDidEndEditing(platform::ui::TextField&) override {}
  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidChange(platform::ui::TextField& field);

  // Buttons.
  void onClickBackButton();
  void onClickDoneButton();
  void showRememberPasswordAlert();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // The hub's discovery answers.
  void onWCPDidReceiveData(const WCPResponseData& data) override;

 private:
  void setUpBarButtons();
  void finish(uint64_t result);
  std::shared_ptr<TessaraPasswordViewController> self();

  FinishHandler onFinishedHandler_;
  uint64_t layoutType_;
  std::string strPassword_;
  std::weak_ptr<platform::ui::TextField> tfCurrEditing_;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::TextField> field_;
  bool finished_ = false;
};
