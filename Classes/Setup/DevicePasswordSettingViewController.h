#pragma once
// The last working page of the wizard for a device on the local network: the user chooses the
// device's admin password; the page sends the phone's time zone to the camera, sets the password
// over discovery, checks the device's internet connection, reads its cloud information and binds
// it to the account (through the sign-in flow when needed), then opens the finish page.
//
// A static device that cannot reach the internet opens the internet type page with its settings;
// a DHCP device is asked to renew its lease once and then offered the device list or live view.
// Main thread only; every request goes through the hub, every answer comes back by event code.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Setup/DeviceSettingTablePage.h"
#include "libs/TessaraServiceIntegrator/tsiWCPRecords.h"
#include "platform/foundation/Timer.h"

class DevicePasswordSettingViewController : public DeviceSettingTablePage {
 public:
  static constexpr const char* kLayoutName = "DevicePasswordSettingViewController";
  static constexpr size_t kMaxPasswordLength = 30;
  // The password goes out this long after the time zone when the camera has not confirmed it.
  static constexpr double kPasswordDelaySeconds = 4;
  // The ring stays at 90 % this long after the password answer before the set-up alert.
  static constexpr double kTimezoneOKDelaySeconds = 1;
  static constexpr int64_t kTagInternetFailed = 2329;
  static constexpr int64_t kTagSetupDone = 2374;
  static constexpr int64_t kTagSkip = 2380;

  DevicePasswordSettingViewController(std::string nibName, const DeviceWCPInfo& info);
  // nibName empty: the idiom's layout.
  static std::shared_ptr<DevicePasswordSettingViewController> initWithNibName(const std::string& nibName,
                                                                              const DeviceWCPInfo& info);
  std::string className() const override { return "DevicePasswordSettingViewController"; }
  static void registerLayouts();

  const std::string& strPassword() const { return strPassword_; }
  int64_t retryCount() const { return retryCount_; }
  bool isRetry() const { return isRetry_; }
  bool timeZoneConfirmed() const { return timeZoneConfirmed_; }
  std::shared_ptr<platform::ui::TextField> passwordField() const { return field_; }
  bool isZ17() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotate() const override;

  // Table.
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  double heightForFooterInSection(platform::ui::TableView& tv, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t) override;

  // Text field.
  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidChange(platform::ui::TextField& field) override;

  // Steps.
  void onClickNextButton();
  void onClickBackButton();
  void setPassword();
  void setTimeZone();
  void delaySetPassword();
  // A second after the password answer: the ring at its end and the set-up alert.
  void delayShowTimezoneOK();
  void showBindingAlertMsg();
  void showEnableTessara();
  void goBackToDeviceList();
  // With the account signed in the binding question, otherwise the sign-in flow.
  void bindStep();

  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;

 private:
  std::shared_ptr<DevicePasswordSettingViewController> self();
  void sendPasswordOnce();
  void bindingDeclined() override;
  void pageAlertAnswered(int64_t tag, int64_t index) override;
  void accountFlowEnded(bool withoutAccount) override;
  void openInternetType(const std::shared_ptr<const tsiDeviceNetInfo>& info);
  int64_t passwordRow() const;

  std::shared_ptr<platform::ui::TextField> field_;
  std::string strPassword_;
  bool isRetry_ = false;
  bool alreadySendSetPassword_ = true;
  bool timeZoneConfirmed_ = false;
  int64_t retryCount_ = 0;
  std::shared_ptr<platform::Timer> passwordTimer_;
  std::shared_ptr<platform::Timer> timezoneOKTimer_;
  std::shared_ptr<platform::ui::ViewController> timeZoneSender_;
};
