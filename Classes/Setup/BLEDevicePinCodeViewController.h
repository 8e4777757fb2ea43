/*
 * Declares one page object that serves as delegate for the Bluetooth manager, the chosen device,
 * the table, the PIN field and the alerts. These callbacks meet in a few shared fields: the device
 * list, the choice, the unlock flag, the search timer and the search count. Since the page hands
 * out weak pointers to itself, it must be owned by a shared_ptr before its view loads, as create()
 * ensures.
 */
#pragma once
// The Bluetooth LE road without the QR code's PIN: the page searches for setup devices of the model
// in setup (5 s searches in series of three), lists them with the first marked, takes the PIN from
// the device's sticker, connects, unlocks the device with it and reads its information; a device
// of the supported generation goes on to the Wi-Fi survey connected and unlocked. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/ble/DeviceBLEManager.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class BLEDevicePinCodeViewController : public platform::ui::ViewController,
                                       public TessaraBLEDeviceDelegate,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public DeviceBLEManagerDelegate,
                                       public platform::ui::TextFieldDelegate,
                                       public platform::ui::AlertViewDelegate {
 public:
  static constexpr const char* kLayoutName = "BLEDevicePinCodeViewController";
  // The tags must differ from each other and from 0, which the PIN and connection error alerts use
  // when closing the progress display is enough.
  static constexpr int64_t kTagConnectionFailed = 2305;
  static constexpr int64_t kTagNotFound = 2306;
  static constexpr int64_t kTagUnsupported = 2383;
  // Length of one scan. The list is filled when this time is up, not as devices appear.
  static constexpr double kSearchSeconds = 5;
  // Searches that find devices count as well; the call after the third shows the not-found alert
  // instead of scanning.
  static constexpr int64_t kSearchesPerSeries = 3;
  // Upper limit while typing, not a required length.
  static constexpr size_t kPinLength = 6;

  // A given name replaces the choice between the phone and iPad layouts.
  explicit BLEDevicePinCodeViewController(std::string nibName = {});
  // With the idiom's layout.
  static std::shared_ptr<BLEDevicePinCodeViewController> create();
  std::string className() const override { return "BLEDevicePinCodeViewController"; }
  static void registerLayouts();

  // State the tests and renders read.
  const std::vector<std::shared_ptr<TessaraBLEDevice>>& devices() const { return devices_; }
  // Null when nothing is chosen or the device no longer exists, so test it before use.
  std::shared_ptr<TessaraBLEDevice> selectedDevice() const { return selectedDevice_.lock(); }
  // True from a successful unlock write until the PIN is refused or the page appears or
  // disappears.
  bool isSetOPMode() const { return isSetOPMode_; }
  int64_t rescanCount() const { return rescanCount_; }
  // False once scanTimeout has started, because it drops the timer first.
  bool hasPendingSearch() const { return searchTimer_ && searchTimer_->isValid(); }
  // Outlets.
  const std::shared_ptr<platform::ui::TableView>& bleDeviceTable() const { return bleDeviceTable_; }
  const std::shared_ptr<platform::ui::TextField>& pincodeTF() const { return pincodeTF_; }
  const std::shared_ptr<platform::ui::Button>& refreshBtn() const { return refreshBtn_; }
  // The keyboard's bar with its Done button (shown while the PIN is typed).
  const std::shared_ptr<platform::ui::Toolbar>& keyboardBar() const { return keyboardBar_; }
  // Null until viewDidLoad has built the bar.
  platform::ui::BarButtonItemPtr doneItem() const;
  // Render seam: a list as a search would leave it.
  void showDevices(std::vector<std::shared_ptr<TessaraBLEDevice>> devices);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  void onClickBackButton();
  // Does nothing without a chosen device; otherwise shows the progress display until the chain or
  // an alert ends it.
  void onClickNextButton();
  void onClickrefreshButton();
  // Called by the search timer; it ends the search that onClickrefreshButton began.
  void scanTimeout();
  void addDoneButton();
  // Called by Done on the keyboard's bar; hides the bar and may turn Next on.
  void endEditing();
  void bleDisconnectHandle();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;

  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int64_t index) override;

  void bleManagerStateDidChange(DeviceBLEManager&, int64_t state) override;
  void bleManagerDeviceDidConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;
  void bleManagerDeviceDidDisconnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;
  void bleManagerDeviceDidFailToConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;
  void didGetServiceInfo(TessaraBLEDevice& device) override;
  void bleDeviceActionSuccess(TessaraBLEDevice& device, int64_t action, const platform::Value& resultData) override;
  void bleDeviceActionFailed(TessaraBLEDevice& device, int64_t action, int64_t errorCode,
                             const std::optional<platform::ble::Error>& error) override;
  void bleDeviceDidFailWithError(TessaraBLEDevice& device, const platform::ble::Error& error) override;

 private:
  std::shared_ptr<BLEDevicePinCodeViewController> self();
  void setNextEnabled(bool on);
  void alert(const std::string& titleKey, const std::string& messageKey, int64_t tag);
  void pinError();
  void hideProgress();
  bool isSelected(const TessaraBLEDevice& device) const;

  // Owns the listed devices. It is replaced as a whole and only by a search with at least one
  // match or by showDevices.
  std::vector<std::shared_ptr<TessaraBLEDevice>> devices_;
  // Weak, so a replaced list can release its devices; each use locks it and handles null.
  std::weak_ptr<TessaraBLEDevice> selectedDevice_;
  // Separates the mode read before the unlock write from the one after it, where a locked device
  // means a wrong PIN.
  bool isSetOPMode_ = false;
  int64_t rescanCount_ = 0;
  // Set only while a search runs, which is also how viewWillDisappear knows that there is a
  // progress display to close.
  std::shared_ptr<platform::Timer> searchTimer_;
  // The outlets are null before loadView, and stay null where a layout lacks the control.
  std::shared_ptr<platform::ui::Label> bleDeviceLB_, pincodeLB_, imgDescriptLB_;
  std::shared_ptr<platform::ui::TableView> bleDeviceTable_;
  std::shared_ptr<platform::ui::TextField> pincodeTF_;
  std::shared_ptr<platform::ui::Button> refreshBtn_;
  std::shared_ptr<platform::ui::ImageView> ivImgDescript_;
  std::shared_ptr<platform::ui::Toolbar> keyboardBar_;
};
