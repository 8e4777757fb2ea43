#pragma once
// One page in three variants: the account's e-mail (type 0) or password (type 1), opened from the
// profile page, or a camera's admin password (type 2), opened from the camera settings with the
// device number and the camera's current password as page arguments ("deviceID", "pageType",
// "currentPassword"). A changed account e-mail or password ends the sign-in; a changed camera
// password is stored wherever the application keeps it.
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/TessaraAccountProfileData.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class ChangeEmailAndPWViewController : public platform::ui::ViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public platform::ui::TextFieldDelegate,
                                       public platform::ui::AlertViewDelegate,
                                       public TessaraAccountDelegate,
                                       public CameraDelegate,
                                       public ArgumentsPage {
 public:
  enum PageType : uint64_t { kEmail = 0, kAccountPassword = 1, kDevicePassword = 2 };
  static constexpr int64_t kTagConfirmEmail = 2308;
  static constexpr int64_t kTagConfirmDevice = 2385;
  static constexpr int64_t kTagSignOut = 2379;

  static std::shared_ptr<ChangeEmailAndPWViewController> initWithNibName();
  ChangeEmailAndPWViewController() : ViewController("ChangeEmailAndPWViewController") {}
  std::string className() const override { return "ChangeEmailAndPWViewController"; }

  void setProfileData(const TessaraAccountProfileData& profile, uint64_t pageType);
  void setDeviceID(const std::string& deviceID, uint64_t pageType, const std::string& currentPassword);
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }

  uint64_t pageType() const { return pageType_; }
  const TessaraAccountProfileData& newProfileData() const { return newProfileData_; }
  const std::shared_ptr<ControlPanel>& controlPanel() const { return controlPanel_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  // The field of a row (section, row), once the table has made it.
  std::shared_ptr<platform::ui::TextField> field(int64_t section, int64_t row) const;

  void textFieldDidEditingChanged(platform::ui::TextField& field);
  void showApplyWithPageTypeEmail(platform::ui::TextField& field);
  void showApplyWithPageTypePassword(platform::ui::TextField& field);
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void onApply();
  void onClickBackButton();
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // Whether the text holds a non-blank run, "@" and a non-blank run anywhere in it.
  static bool looksLikeEmail(const std::string& text);

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  void wrongPassword();
  void showPanel(bool show);
  std::shared_ptr<platform::ui::AlertViewDelegate> alertSelf();

  TessaraAccountProfileData profileData_;
  TessaraAccountProfileData newProfileData_;
  std::string origPassword_, password_, confirmPassword_;
  std::shared_ptr<ControlPanel> controlPanel_;
  uint64_t pageType_ = kEmail;
  std::string currentDeviceID_, currentDevicePassword_;
  // The camera's answer to a sent password is awaited: other camera events reaching the page as
  // the device's delegate (its status, its reads) are no answer to it.
  bool awaitingDeviceAnswer_ = false;
  std::shared_ptr<platform::ui::TableView> tableView_;
  platform::Value arguments_ = platform::Value::object();
};
