/*
 * Declares one controller that is at once the page, the source and delegate of its table, and the
 * receiver of text field, alert, overlay and camera callbacks. Because the callbacks arrive
 * separately, the state of a sign-in lives in members: HUD_ for the overlay and timeoutId_ for the
 * wait. The recorder must be set before the page appears, and loadView must run before
 * viewDidLoad, which uses the table. The other widgets exist only from viewDidLoad on.
 */
#pragma once
// The phone's recorder sign-in: user "admin" with the password typed or kept from the last
// successful sign-in; on success the recorder's channel list. All recorder traffic goes through
// the hub's camera operations with camera type 3 and the recorder's number.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class NVRLoginViewController : public platform::ui::ViewController,
                               public ArgumentsPage,
                               public CameraDelegate,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::TextFieldDelegate,
                               public platform::ui::AlertViewDelegate,
                               public platform::ui::ProgressHUDDelegate {
 public:
  // Seconds allowed for an answer, counted anew from each request.
  static constexpr double kLoginTimeoutSeconds = 25;
  // The tags let one click handler tell alerts apart: 2311 and 2331 lead back to the previous
  // page, 2305 does not.
  static constexpr int64_t kNewFirmwareTag = 2311;
  static constexpr int64_t kTimeoutTag = 2331;
  static constexpr int64_t kFailedTag = 2305;

  // The default is an empty recorder, for callers that follow up with setPageArguments.
  explicit NVRLoginViewController(const platform::Value& device = platform::Value::object());
  ~NVRLoginViewController() override;
  std::string className() const override { return "NVRLoginViewController"; }
  // {"tessaraDevice": recorder dictionary}.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }

  const std::string& titleString() const { return titleString_; }
  const std::string& korvono() const { return korvono_; }
  // Null until viewDidLoad has made the field; the same goes for loginButton(), while loginTable()
  // is filled by loadView.
  const std::shared_ptr<platform::ui::TextField>& passField() const { return passField_; }
  const std::shared_ptr<platform::ui::Button>& loginButton() const { return loginButton_; }
  const std::shared_ptr<platform::ui::TableView>& loginTable() const { return loginTable_; }
  // Null until the first request and again once the overlay has reported itself hidden.
  const std::shared_ptr<platform::ui::ProgressHUD>& hud() const { return HUD_; }
  bool isTimeoutPending() const { return timeoutId_ != 0; }

  // Needs a loaded page, since it reads the password field directly.
  void loginClicked();
  void handleLoginTimeout();
  void onClickBackButton();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void hudWasHidden(platform::ui::ProgressHUD& hud) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

  // Row 0 shows the fixed user name and row 1 holds the password field.
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 2; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override { return 54; }
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t) override;
  // Matches the holder made in viewForFooterInSection: the button takes 51 of the 81 points and 30
  // stay free below it.
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 81; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;

 private:
  void setDevice(const platform::Value& device);
  void cancelTimeout();
  void rememberPassword(const std::string& password);

  platform::Value arguments_;
  platform::Value deviceDictionary_ = platform::Value::object();
  // Both are derived from deviceDictionary_ in setDevice; change them only together with it.
  std::string titleString_, korvono_;
  std::shared_ptr<platform::ui::TableView> loginTable_;
  std::shared_ptr<platform::ui::TextField> passField_;
  std::shared_ptr<platform::ui::Button> loginButton_;
  std::shared_ptr<platform::ui::ProgressHUD> HUD_;
  platform::Value camListArray_ = platform::Value::array();
  // Run loop id of the pending time-out, or 0 when none is waiting.
  uint64_t timeoutId_ = 0;
  // True once the page has been popped and the connection given up.
  bool closed_ = false;
};
