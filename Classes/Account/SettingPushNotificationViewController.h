#pragma once
// The push notification switches: one row per camera of the cloud list, its switch on when the
// cloud sends this application pushes for the camera. The page keeps the cameras whose switch
// differs from their cloud state as its change list and sends it through the hub: on the tablet
// at each toggle, on the phone when the user goes back.
//
// A refused request (the cloud's 270, or nothing sent at all: no push token) shows one alert and
// keeps the changes. On the phone Back sends them again once; when that retry fails too the page
// leaves and the changes are dropped, so the user is never held on the page.
#include <memory>

#include "Classes/Core/ResponseRecords.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SettingPushNotificationViewController : public platform::ui::ViewController,
                                              public platform::ui::TableViewDataSource,
                                              public platform::ui::TableViewDelegate,
                                              public TessaraAccountDelegate {
 public:
  static constexpr int64_t kFailureAlertTag = 2305;
  // Tag of the view laid over the switch of a camera that does not offer the service.
  static constexpr int64_t kUnavailableCoverTag = 998;
  static constexpr int64_t kPictureTag = 999;

  static std::shared_ptr<SettingPushNotificationViewController> initWithNibName();
  SettingPushNotificationViewController() : ViewController("SettingPushNotificationViewController") {}
  std::string className() const override { return "SettingPushNotificationViewController"; }

  void setIsPushNotificationEnabled(bool on) { isPushNotificationEnabled_ = on; }
  bool isPushNotificationEnabled() const { return isPushNotificationEnabled_; }

  // Whether the camera's service entry says this application gets its pushes: an "ios" type naming
  // the application's bundle identifier, and "enabled" non-zero.
  static bool cloudState(const platform::Value& camera);
  // Whether the camera offers the service to this application ("MPN" feature, "push_enable" "1",
  // the application in its "app" list).
  static bool isAvailable(const platform::Value& camera);

  // (Re)reads the cameras and their states from the hub's cloud list; the change list empties.
  void getCameraFromRemoteDeviceList();
  void onSwitchToggled(platform::ui::Switch& sender);
  // Sends the change list; NO when nothing went out (the alert then says why).
  bool applySettings();
  void onClickBackButton();

  const platform::Value& arCameras() const { return arCameras_; }
  const platform::Value& arPushNotificationStatus() const { return arPushNotificationStatus_; }
  const platform::Value& arModifiedCameras() const { return arModifiedCameras_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView& tv) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;

 private:
  // A request failed or was not sent: one alert; on the phone a failed retry from Back leaves.
  void requestFailed(const std::string& message);
  void leave();

  std::shared_ptr<platform::ui::TableView> tableView_;
  platform::Value arCameras_ = platform::Value::array();
  platform::Value arPushNotificationStatus_ = platform::Value::array();
  platform::Value arModifiedCameras_ = platform::Value::array();
  bool isPushNotificationEnabled_ = false;
  // Phone: how many times Back has sent the change list since it last changed.
  int backSends_ = 0;
};
