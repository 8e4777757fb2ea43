#pragma once
// The first page of one camera's settings, opened by the tablet device lists (with their page bar)
// and the phone's device menu with a device dictionary. It reads the configuration the hub already
// holds into a received and a working settings record and shows a grouped table built from them
// and the device's feature lists: the name and photo; the event triggers (motion, sound,
// temperature); the repeater; more settings (Wi-Fi, time zone, pan direction, device password and
// boot-up chime, status light, status indicator, local password validation, full-duplex talk-back,
// privacy). Event, repeater, Wi-Fi, time zone and password rows open their pages (made by name
// through the hub's page maker); the switch rows apply at once; the name goes to the camera and,
// for a device the account holds, to the cloud. The camera's configuration answers confirm.
//
// A local camera is addressed by its MAC (the local list puts it under "korvono" too); whether the
// key is a cloud device number is the hub's call, never the dictionary's shape.
//
// The device photo: a reset or a new snapshot changes the stored picture at once, while the
// picture it replaced waits in the hub's temporary snapshot file until the next apply; a cancel
// puts it back.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/RebootFormVC.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

class DeviceWCPInfo;
class IPCamSetting_DeviceImageOptionsVC;
class UITableViewSnapshotCell;

class IPCamSetting : public RebootFormVC,
                     public ArgumentsPage,
                     public PageBarClient,
                     public CameraDelegate,
                     public CameraMediaDelegate,
                     public TessaraAccountDelegate,
                     public IPCamSettingDelegate,
                     public platform::ui::TableViewDataSource,
                     public platform::ui::TableViewDelegate,
                     public platform::ui::TextFieldDelegate {
 public:
  // Row codes of the photo and the switch rows (also the switches' tags).
  enum RowCode : int64_t {
    kRowPhoto = 0,
    kRowPanDirection = 1,
    kRowPasswordValidation = 2,
    kRowFullDuplex = 3,
    kRowLED = 4,
    kRowIndicator = 5,
    kRowPrivacy = 6,
    kRowChime = 7,
  };
  // Group flags of the modification state.
  static constexpr int64_t kFlagName = 600, kFlagEmail = 601, kFlagMD = 602, kFlagSD = 603, kFlagRecorder = 604,
                           kFlagRepeater = 605, kFlagTD = 606;
  static constexpr int64_t kTagInvalidName = 800;
  static constexpr int64_t kNameFieldTag = 8998;
  static constexpr int64_t kPhotoTag = 999;
  static constexpr double kConfirmWaitSeconds = 60;
  // The phone's section header height (points).
  static constexpr double kPhoneHeaderHeight = 36;
  static constexpr uint64_t kPage = 3;

  IPCamSetting();
  std::string className() const override { return "IPCamSetting"; }

  // ---- creation ----
  // {"nibName", "infoDict": device dictionary} (also "InfoDict", "tessaraDevice").
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> d) override { m_pageCTLDelegate = std::move(d); }
  void setM_pageCTLDelegate(std::weak_ptr<PageCTLDelegate> d) { setPageCTLDelegate(std::move(d)); }

  const platform::Value& infoDict() const { return m_infoDict; }
  // The camera's key (device number, else MAC) and camera type (2 cloud, 1 local, by the hub).
  std::string cameraKey() const { return m_tessaraNO; }
  uint64_t cameraType() const { return _isRemoteDev ? 2 : 1; }
  // A local camera's password from the dictionary, if it has one.
  std::optional<std::string> devicePassword() const;
  int64_t lastConnType() const { return m_lastConnType; }

  // ---- state seen by tests and the gallery ----
  const IPCamSettingData& camSettingData() const { return camSettingData_; }
  const IPCamSettingData& camSettingModifyData() const { return camSettingModifyData_; }
  void setCamSettingData(const IPCamSettingData& d) { camSettingData_ = d; }
  void setCamSettingModifyData(const IPCamSettingData& d) { camSettingModifyData_ = d; }
  const std::string& currentDeviceName() const { return currentDeviceName_; }
  void setCurrentDeviceName(std::string n) { currentDeviceName_ = std::move(n); }
  // Section ids in table order, the header key of each, and one section's rows (key -> value).
  std::vector<std::string> sectionIds() const;
  const std::vector<std::string>& sectionTitles() const { return m_sectionTitlesList; }
  const std::vector<platform::Value>& sections() const { return m_IPCamSettingInfo; }
  // The section of an id, -1 when absent.
  int64_t sectionOf(const std::string& id) const;
  const std::shared_ptr<platform::ui::TableView>& table() const { return m_table; }
  bool isModified() const { return m_isModified; }
  bool delayAction() const { return _delayAction; }
  bool isChangingDeviceImage() const { return _isChangingDeviceImage; }
  uint64_t currDeviceImageType() const { return _currDeviceImageType; }
  const std::shared_ptr<platform::ui::PopoverController>& photoPopover() const {
    return _deviceImageOptionPopoverController;
  }
  bool isTiming() const { return m_timer && m_timer->isValid(); }
  // A switch row's state as shown (off when the status table has no entry).
  bool switchState(int64_t code) const;

  // ---- lifecycle ----
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  // ---- loading and sections ----
  void loadVariables();
  void loadName();
  void parseAllThings();
  bool findAtFeature(const std::string& code) const;
  static bool find_StringAtArray(const platform::Value& list, const std::string& text);

  // ---- camera, account and group page answers ----
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void didIPCamSnapshot(const std::string& key, std::span<const uint8_t> snapshot,
                        const platform::Value& param) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void updateUserSetting(const platform::Value& config) override;

  // ---- name ----
  bool isValidName(const std::string& name);
  bool check_Name() const { return m_modify_Name != m_org_Name; }
  void apply_Name();
  void cancelName_WithUI(bool withUI);
  void UITextFiledDone(platform::ui::TextField& field);
  void textFieldDidBeginEditing(platform::ui::TextField&) override;
  bool textFieldShouldChangeCharacters(platform::ui::TextField&, platform::ui::TextRange,
                                       const std::string& replacement) override;
  bool textFieldShouldEndEditing(platform::ui::TextField&) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;
  void textFieldDidEndEditing(platform::ui::TextField&) override;

  // ---- photo ----
  void onImageTapped();
  void onDeviceImageOption(uint64_t option);
  void takeSnapshotAsPhoto();
  void resetPhotoToDefault();

  // ---- switches, apply and cancel ----
  void onSwitchToggled(platform::ui::Switch& sw);
  void applyAll();
  void applyApplyClick(platform::ui::Control* sender) override;
  void applyCancelClick(platform::ui::Control* sender) override;
  void virtual_applyApplyClick(platform::ui::Control* sender) override;
  void virtual_applyCancelClick(platform::ui::Control* sender) override;
  void cancelAll();
  void doCheckIsThereAnyModification();
  bool checkAllModifiedSetting();
  bool ifSwitchValueChanged() const;
  bool stillHaveModifiedSetting() const;
  void setModifyFlags(bool flag);
  void CleanModifyFlag(int64_t code);
  void startTiming();
  void stopTiming();
  void onTimesUp();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int64_t index) override;
  void onClickBackButton();

  // ---- table ----
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  void willDisplayCell(platform::ui::TableView& tv, platform::ui::TableViewCell& cell,
                       const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  struct RowInfo;
  static const RowInfo* rowInfo(int64_t code);
  void configureCell(platform::ui::TableViewCell& cell, const platform::ui::IndexPath& ip);
  void configureNameCell(UITableViewSnapshotCell& cell);
  std::string sectionIdAt(int64_t section) const;
  std::string rowKeyAt(int64_t section, int64_t row) const;
  std::string rowValueAt(int64_t section, int64_t row) const;
  int64_t switchCodeOfSection(int64_t section) const;
  void addSection(const std::string& id, const std::string& header, platform::Value rows, const std::string& footer);
  void addSwitchSection(const std::string& id, int64_t code, const std::string& footer);
  double footerHeight(platform::ui::TableView& tv, int64_t section) const;
  std::string deviceMac() const;
  bool hasStoredSnapshot() const;
  uint64_t storedPhotoKind() const { return hasStoredSnapshot() ? 1 : 0; }
  // The stored picture, kept once per change round in the temporary file.
  void keepPhotoForCancel();
  void putPhotoBack();
  void dropKeptPhoto();
  void showProgress();
  void hideProgress();
  void enablePageBar(bool enable);
  void openMotionPage();
  void pushGroupPage(const std::string& name, bool withDelegate);
  void reloadTable();
  std::shared_ptr<IPCamSetting> self() {
    return std::static_pointer_cast<IPCamSetting>(std::static_pointer_cast<ViewController>(shared_from_this()));
  }
  template <class I>
  std::shared_ptr<I> as() {
    auto s = self();
    return std::shared_ptr<I>(s, static_cast<I*>(s.get()));
  }
  const DeviceWCPInfo* currentLocalRecord() const;

  platform::Value arguments_;
  platform::Value m_infoDict = platform::Value::object();
  std::string m_tessaraNO;
  bool _isRemoteDev = false;
  platform::Value m_allSettingDict = platform::Value::object();
  IPCamSettingData camSettingData_, camSettingModifyData_;
  std::string m_org_Name, m_modify_Name, currentDeviceName_;

  std::vector<platform::Value> m_IPCamSettingInfo;
  std::vector<std::string> m_sectionTitlesList;
  platform::Value m_sectDict_GenralInfo = platform::Value::object();
  int64_t m_SECTION_GENERALINFO = -1, m_SECTION_EVENTTRIGGER_MD = -1, m_SECTION_EVENTTRIGGER_SD = -1,
          m_SECTION_EVENTTRIGGER_TEMPERATURE_DETECTION = -1, m_SECTION_EXTENDERMODE = -1,
          m_SECTION_WIRELESSCONNECTION = -1, m_SECTION_TIMEZONE = -1, m_SECTION_MORESETTINGS_PAN_DIRECTION = -1,
          m_SECTION_MORESETTINGS_CHANGE_PASSWORD = -1, m_SECTION_MORESETTINGS_STARTUP_CHIME = -1,
          m_SECTION_MORESETTINGS_SWITCH_LED = -1, m_SECTION_MORESETTINGS_DISPLAY_INDICATOR = -1,
          m_SECTION_MORESETTINGS_PASSWORD_VALIDATION = -1, m_SECTION_MORESETTINGS_TWO_WAY_AUDIO = -1,
          m_SECTION_MORESETTINGS_PRIVACY = -1;

  std::map<int64_t, bool> _dicSwitchStatus;
  std::map<int64_t, bool> _dicDataModified;
  uint64_t _originDeviceImageType = 0, _currDeviceImageType = 0;
  bool photoKept_ = false;

  bool m_isModified = false;
  bool m_isModified_Name = false, m_isModified_Email = false, m_isModified_MD = false, m_isModified_SD = false,
       m_isModified_ScheduleRecording = false, m_isModified_Repeater = false, m_isModified_TD = false;
  std::shared_ptr<platform::Timer> m_timer;
  // The hub's time-out count when the page last started waiting on the camera: a configuration
  // time-out after the hub's own has told the user of the same silence is not told again.
  std::optional<uint64_t> _waitTimeouts;
  // Chime requests sent with the display up and not answered yet: only their answers take a level
  // of the display down (the read when the page loads shows none, and its late answer must not
  // close the display of a rename or apply still waiting).
  int64_t _chimeDisplays = 0;
  std::weak_ptr<PageCTLDelegate> m_pageCTLDelegate;

  // Set when a row is opened and when the page goes under another, for the rest of the page's
  // life: a name edit then left without Return is dropped (Return still checks and sends it).
  bool _delayAction = false;
  // The table width the tablet's section headers were made for (-1: none made yet).
  double headersWidth_ = -1;
  bool _isChangingDeviceImage = false;
  bool _isEnteringMDSetting = false;
  bool _isPrivacyMode = false;
  bool _shouldSendReversePTGA = false;
  std::shared_ptr<platform::ui::Image> m_snapshotImage;
  std::shared_ptr<platform::ui::ViewController> m_mdrootVC;
  std::shared_ptr<IPCamSetting_DeviceImageOptionsVC> _deviceImageOptionVC;
  std::shared_ptr<platform::ui::PopoverController> _deviceImageOptionPopoverController;
  std::shared_ptr<platform::ui::Label> m_title;
  std::shared_ptr<platform::ui::TableView> m_table;
  std::shared_ptr<platform::ui::ActionSheet> photoSheet_;
};

// Registers the camera settings pages with the hub's page maker.
void registerCameraSettingsPages();
