/*
 * Builds one camera's settings page as a grouped table and sends the changes made on it through
 * the hub. camSettingData_ holds what the camera reported and camSettingModifyData_ is the working
 * copy that most rows and the pushed detail pages are given. parseAllThings turns both, with the
 * camera's feature lists, into sections and recorded section indices, so after a change it has to
 * run before the table reloads. Switches are applied as soon as they are toggled, a name when its
 * edit ends, and a photo stays undoable until applied or cancelled. Camera answers clear the
 * matching pending flag, and the page bar opens again when none is left or the wait timer runs
 * out.
 */
#include "IPCamSetting.h"

#include "IPCamSetting_ScheduleRecord.h"
#include "IPCamSetting_TDRootVC.h"
#include "IPCamSetting_EmailVC.h"
#include "IPCamSetting_RepeaterVC.h"
#include "IPCamSetting_DetectionRoot.h"
#include "IPCamSetting_WirelessTVC.h"

#include <algorithm>
#include <cctype>

#include "Classes/CameraSettings/IPCamSetting_DeviceImageOptionsVC.h"
#include "Classes/CameraSettings/TimeZoneViewController.h"
#include "Classes/CameraSettings/UITableViewSnapshotCell.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/HubProgressTimeouts.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/TitlewithDetailLabelCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// The camera events handled by name in onCameraDidReceiveData: a wait for the camera that ran out,
// an answer to a configuration request, and the state of the start-up chime. Other events still
// reach the general error alert at the end of that method.
constexpr uint64_t kEvConfigTimeout = 0x50E;
constexpr uint64_t kEvConfigAnswer = 0x511;
constexpr uint64_t kEvBootupMusic = 0x52B;
// The cloud's refusal of a new name: the hub passes a failure of a request that runs under no
// account command of its own (the device information update is one) as 0x10E with the cloud's
// text; 0x119 is the cloud's own refusal code, taken as well should it be passed on unchanged.
constexpr uint64_t kAccountRequestFailed = 0x10E;
constexpr uint64_t kAccountError = 0x119;
constexpr int64_t kTagNotice = 2305;
// These two tags tell the confirmation alerts apart in alertViewClickedButtonAtIndex, where button
// 1 means yes.
constexpr int64_t kTagApply = 2308;
constexpr int64_t kTagDiscard = 2309;
constexpr uint64_t kHudInView = 2;
constexpr double kPadPadding = 50;

// Bookkeeping entries that addSection stores in the same object as the rows. Their number is built
// into numberOfRowsInSection as the 2 it subtracts, so a third such key would need a change there
// and in rowKeyAt.
const char* const kSectionKey = "IPCAMSETVC_TITLE_SECTION";
const char* const kFooterKey = "IPCAMSETVC_TITLE_SECTION_FOOTER";

// Section identities, compared in parseAllThings to record the section indices. The general and
// extender ones double as the localisation key of their own header; the others sit under a shared
// group header.
const char* const kSecGeneral = "IPCAMSETVC_TITLE_SECTION_GENERAL_INFORMATION";
const char* const kSecMD = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_MD";
const char* const kSecSD = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_SD";
const char* const kSecTD = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER_TEMPERATURE";
const char* const kSecExtender = "IPCAMSETVC_TITLE_SECTION_EXTENDER_MODE";
const char* const kSecWireless = "IPCAMSETVC_TITLE_SECTION_WIRELESS_CONNECTION";
const char* const kSecTimeZone = "IPCAMSETVC_TITLE_SECTION_TIMEZONE";
const char* const kSecPan = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PAN_DIRECTION";
const char* const kSecPassword = "IPCAMSETVC_TITLE_SECTION_CHANGE_PASSWORD";
const char* const kSecChime = "IPCAMSETVC_TITLE_SECTION_STARTUP_CHIME";
const char* const kSecLED = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_SWITCH_LED";
const char* const kSecIndicator = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_DISPLAY_INDICATOR";
const char* const kSecValidation = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PASSWORD_VALIDATION";
const char* const kSecTwoWay = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_TWO_WAY_AUDIO";
const char* const kSecPrivacy = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS_PRIVACY_MODE";
const char* const kHeaderEvent = "IPCAMSETVC_TITLE_SECTION_EVENT_TRIGGER";
const char* const kHeaderMore = "IPCAMSETVC_TITLE_SECTION_MORE_SETTINGS";

using platform::L;

std::string upper(std::string s) {
  // The byte is taken as unsigned because std::toupper is undefined for negative values, which
  // bytes above 0x7F would be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

Color accent() {
  return Color::rgba(0, 0.69, 0.816, 1);
}

// Counts characters instead of bytes by skipping UTF-8 continuation bytes, which have the form
// 10xxxxxx. For the two bytes C3 A9, the second gives A9 & C0 = 80 and is skipped, so the result
// is 1.
size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// Ties a switch code to its text. rowKey names the row inside the section object and titleKey is
// the label the cell shows; they differ just for the start-up chime.
struct IPCamSetting::RowInfo {
  int64_t code;
  const char* rowKey;
  const char* titleKey;
};

// Finds the entry by a linear search and gives null for a code that is not in the table. The
// callers here use the result without a test, so a new switch code needs an entry before it is
// given a section.
const IPCamSetting::RowInfo* IPCamSetting::rowInfo(int64_t code) {
  static const RowInfo kRows[] = {
      {kRowPanDirection, "LABEL_PT_PAN_DIRECTION_TITLE", "LABEL_PT_PAN_DIRECTION_TITLE"},
      {kRowPasswordValidation, "LABEL_LOCAL_MODE_PASSWORD_VALIDATION_TITLE",
       "LABEL_LOCAL_MODE_PASSWORD_VALIDATION_TITLE"},
      {kRowFullDuplex, "LABEL_TWO_WAY_AUDIO_WITH_FULL_DUPLEX", "LABEL_TWO_WAY_AUDIO_WITH_FULL_DUPLEX"},
      {kRowLED, "LABEL_SWITCH_LED", "LABEL_SWITCH_LED"},
      {kRowIndicator, "LABEL_DISPLAY_INDICATOR", "LABEL_DISPLAY_INDICATOR"},
      {kRowPrivacy, "privacy_mode", "privacy_mode"},
      {kRowChime, "STARTUP_CHIME", "sw_startupchime"},
  };
  for (const auto& r : kRows)
    if (r.code == code) return &r;
  return nullptr;
}

// ---- creation ----------------------------------------------------------------------------------

IPCamSetting::IPCamSetting() : RebootFormVC("IPCamSetting") {
  // Changes made here are confirmed by the camera's answers: the form's reboot wait never runs.
  m_REBOOT_WAIT_TIME_LOCAL = m_REBOOT_WAIT_TIME_RELAY = m_REBOOT_WAIT_TIME_REMOTE = m_REBOOT_WAIT_TIME_UNKNOWN = 0;
  m_RETRY_REBOOT_WAIT_TIME = m_RETRY_REBOOT_LIMITATION = 0;
}

// Accepts either the camera's dictionary itself or an object that wraps it under one of four keys,
// the first match winning. It also settles the camera's identity and whether it is remote, which
// the hub calls of the page depend on, so it has to run before the view loads.
void IPCamSetting::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  Value d = arguments;
  if (arguments.is_object())
    for (const char* key : {"infoDict", "InfoDict", "tessaraDevice", "device"})
      if (arguments.contains(key) && arguments.at(key).is_object()) {
        d = arguments.at(key);
        break;
      }
  // A copy of its own: the opener may empty or change its dictionary afterwards.
  m_infoDict = d.is_object() ? d : Value::object();
  // The device number is preferred and the MAC stands in when there is none. For a local camera
  // m_tessaraNO may therefore hold a MAC, which deviceMac and apply_Name rely on.
  const std::string number = platform::stringValue(m_infoDict, "korvono");
  m_tessaraNO = number.empty() ? platform::stringValue(m_infoDict, "mac") : number;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The local list puts a camera's MAC under "korvono": only the hub can tell a device number.
  _isRemoteDev = hub && hub->isRemoteDevice(m_tessaraNO);
  if (hub) {
    // A remote camera is looked up by its number, a local one by its MAC, falling back to
    // m_tessaraNO when the dictionary has no MAC.
    const Value config = hub->camGetConfigureInfo(_isRemoteDev ? m_tessaraNO
                                                  : platform::stringValue(m_infoDict, "mac").empty()
                                                      ? m_tessaraNO
                                                      : platform::stringValue(m_infoDict, "mac"));
    if (config.is_object() && config.contains("connectType"))
      m_lastConnType = platform::intValue(config["connectType"]);
  }
}

// An entry that is missing or not a string gives nullopt, while an empty string is returned as it
// is, so a caller can tell no password entry from an empty password.
std::optional<std::string> IPCamSetting::devicePassword() const {
  if (!m_infoDict.contains("password") || !m_infoDict.at("password").is_string()) return std::nullopt;
  return m_infoDict.at("password").get<std::string>();
}

// Falls back to m_tessaraNO for a local camera alone, since a remote camera's number is not a MAC.
// A remote camera without a MAC in its dictionary gives an empty string.
std::string IPCamSetting::deviceMac() const {
  const std::string mac = platform::stringValue(m_infoDict, "mac");
  return mac.empty() && !_isRemoteDev ? m_tessaraNO : mac;
}

bool IPCamSetting::hasStoredSnapshot() const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && hub->isDeviceSnapshotInDisk(deviceMac(), false);
}

// Looks for this camera in the hub's local list, trying the currently selected index before
// scanning the rest. Both sides pass through filteredMAC so that differences in how a MAC is
// written do not prevent a match. The record belongs to the hub's list: use it at once and do not
// keep the pointer.
const DeviceWCPInfo* IPCamSetting::currentLocalRecord() const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const auto& list = hub ? hub->localDevice() : nullptr;
  if (!list) return nullptr;
  const std::string mac = nsstring::filteredMAC(deviceMac());
  auto matches = [&](const DeviceWCPInfo* r) { return r && nsstring::filteredMAC(r->mac().value_or("")) == mac; };
  // The selected index may point at another camera or at nothing, so its record counts only when
  // the MAC agrees.
  if (const auto* r = list->recordAt(hub->currLocalDeviceIndex()); matches(r)) return r;
  for (size_t i = 0; i < list->count(); ++i)
    if (const auto* r = list->recordAt(static_cast<int64_t>(i)); matches(r)) return r;
  return nullptr;
}

// ---- lifecycle ---------------------------------------------------------------------------------

void IPCamSetting::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  m_table = std::make_shared<TableView>(v->bounds(), TableViewStyle::Grouped);
  m_table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->addSubview(m_table);
  setView(v);
}

void IPCamSetting::viewDidLoad() {
  m_table->setDataSource(as<TableViewDataSource>());
  m_table->setDelegate(as<TableViewDelegate>());
  // The form's two buttons (the page itself never shows the form's panel).
  auto presenter = myUIString::sharedInstance();
  m_applyApplyButton = std::make_shared<Button>();
  m_applyApplyButton->setTitle(presenter->buttonString(7).value_or(L("UI_BTN_APPLY")), StateNormal);
  m_applyCancelButton = std::make_shared<Button>();
  m_applyCancelButton->setTitle(presenter->buttonString(2).value_or(L("UI_BTN_CANCEL")), StateNormal);
  // The chime's state is not part of the stored configuration and has to be asked for. Its answer
  // arrives as kEvBootupMusic, and until then configureCell keeps that switch disabled. No
  // progress display is raised for this first request, so _chimeDisplays stays as it is.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camGetBootupMusic(m_tessaraNO);
  loadVariables();
  _delayAction = false;
  // Both start equal. A later difference between them is one of the signs that the photo was
  // changed, and applyAll makes them equal again.
  _originDeviceImageType = _currDeviceImageType = storedPhotoKind();
}

// Runs on first display and again on the return from a detail page, so it takes the camera
// registration back and rebuilds the table from the current records.
void IPCamSetting::viewWillAppear(bool animated) {
  RebootFormVC::viewWillAppear(animated);
  // The button handler holds the page weakly; a strong reference would form a cycle, because the
  // page owns its navigation item and so the button.
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (isPad()) {
    if (!m_title) {
      m_title = std::make_shared<Label>(Rect{0, 12, view()->bounds().width(), 20});
      m_title->setFont(Font::boldSystemFont(20));
      m_title->setTextColor(Color::white());
      m_title->setBackgroundColor(Color::clear());
      m_title->setTextAlignment(TextAlignment::Left);
      m_title->setShadowColor(Color::gray());
      m_title->setText(L("SETTING_TITLE"));
      m_title->setTestId("camsettings-title");
    }
    // Wider than the room a centred title has beside the page bar: the bar gives it the room
    // between its items.
    navigationItem().setTitleView(m_title);
    navigationItem().setHidesBackButton(true);
  } else {
    setTitle(L("SETTING_TITLE"));
    navigationItem().setLeftBarButtonItem(
        UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
          if (auto s = std::dynamic_pointer_cast<IPCamSetting>(weak.lock())) s->onClickBackButton();
        }));
  }
  enablePageBar(true);
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetDelegate(cameraType(), m_tessaraNO, as<CameraDelegate>());
  // The hub answers for the camera this page registered: a configuration it did not give before
  // the registration (the view loads first) is read now.
  const auto& r = camSettingData_;
  // None of these group flags being set means that loadVariables got nothing usable earlier. A
  // page that already has data skips the reload, which would replace the working copy and the name
  // being edited.
  if (!(r.MD_isSetting || r.SD_isSetting || r.EMAIL_isSetting || r.recorder_isSetting || r.repeater_isSetting ||
        r.LED_isSetting || r.thermal_isSetting || r.timeZone_isSetting))
    loadVariables();
  parseAllThings();
  doCheckIsThereAnyModification();
  if (isPad()) m_table->setTableFooterView(std::make_shared<View>(Rect{0, 0, m_table->bounds().width(), 50}));
  m_table->reloadData();
}

// Covers both being popped and being covered by another page. The stack decides which it is: a
// covered page keeps its wait timer running, since an answer may still be due, and a page no
// longer in the stack stops it.
void IPCamSetting::viewWillDisappear(bool animated) {
  RebootFormVC::viewWillDisappear(animated);
  // From here an edit that ends puts the stored name back instead of checking it, so an invalid
  // name cannot raise an alert while the page is going away.
  _delayAction = true;
  auto nav = navigationController();
  bool inStack = false;
  if (nav)
    for (const auto& vc : nav->viewControllers())
      if (vc.get() == this) inStack = true;
  if (!inStack) stopTiming();
  // Only this page's own registration goes: a page covering it may have registered by now.
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camRemoveDelegate(cameraType(), m_tessaraNO, static_cast<CameraDelegate*>(this));
}

unsigned IPCamSetting::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : (MaskPortrait | MaskPortraitUpsideDown);
}

// Locks or frees the bar that switches between settings pages. It stays locked while an edit or an
// unconfirmed change is pending. The bar is held weakly, and the call does nothing when it is
// gone.
void IPCamSetting::enablePageBar(bool enable) {
  if (auto bar = m_pageCTLDelegate.lock()) bar->setSegmentEnable(enable, static_cast<int64_t>(kPage), *this);
}

void IPCamSetting::showProgress() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    // The navigation's view carries the display when there is one, otherwise the page's own.
    // hideProgress makes the same choice, and the two have to stay alike.
    auto nav = navigationController();
    hub->showProgressHUD(true, kHudInView, std::nullopt, nav ? nav->view() : view());
  }
}

void IPCamSetting::hideProgress() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    auto nav = navigationController();
    hub->showProgressHUD(false, kHudInView, std::nullopt, nav ? nav->view() : view());
  }
}

void IPCamSetting::reloadTable() {
  if (m_table) m_table->reloadData();
}

// ---- loading and sections ----------------------------------------------------------------------

void IPCamSetting::loadVariables() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const Value config = hub ? hub->camGetConfigureInfo(m_tessaraNO) : Value::object();
  m_allSettingDict = config.is_object() ? config : Value::object();
  loadName();
  // Cleared before the parse, so that a group flag found set afterwards comes from this
  // configuration and not from an earlier one.
  camSettingData_.setAllSettingFlagto(false);
  camSettingData_.parseAllData(m_allSettingDict);
  const auto& r = camSettingData_;
  // The working copy is rebuilt only if one of these groups came in. The time zone alone does not
  // count: its row and its page read the received record, not the working copy.
  if (r.MD_isSetting || r.SD_isSetting || r.EMAIL_isSetting || r.recorder_isSetting || r.repeater_isSetting ||
      r.LED_isSetting || r.thermal_isSetting) {
    camSettingModifyData_.setAllSettingFlagto(false);
    camSettingModifyData_.parseAllData(m_allSettingDict);
  }
}

// Takes the name from the page's dictionary for both the confirmed and the edited value, so text
// typed but not sent is dropped.
void IPCamSetting::loadName() {
  m_org_Name = platform::stringValue(m_infoDict, "name");
  m_modify_Name = m_org_Name;
}

// An exact, case-sensitive search. Anything that is not an array gives false, and entries that are
// not strings are passed over.
bool IPCamSetting::find_StringAtArray(const Value& list, const std::string& text) {
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && v.get<std::string>() == text) return true;
  return false;
}

// Unlike find_StringAtArray it ignores case, and it looks in "device_feature", whereas the has()
// checks of parseAllThings read "feature".
bool IPCamSetting::findAtFeature(const std::string& code) const {
  const Value list = m_infoDict.value("device_feature", Value());
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && upper(v.get<std::string>()) == upper(code)) return true;
  return false;
}

// Appends one section. m_IPCamSettingInfo and m_sectionTitlesList are parallel, with the same
// index meaning the same section, so both must grow together. The two bookkeeping keys go in after
// the rows because rowKeyAt counts rows from the start of the object. An empty header means that
// the section continues the group above it.
void IPCamSetting::addSection(const std::string& id, const std::string& header, Value rows, const std::string& footer) {
  rows[kSectionKey] = id;
  rows[kFooterKey] = footer;
  m_IPCamSettingInfo.push_back(std::move(rows));
  m_sectionTitlesList.push_back(header);
}

// Adds a section with a single switch. The state is fetched only while _dicSwitchStatus has no
// entry for the code, so a value the user toggled survives the many rebuilds of the table;
// clearing the map is what makes the next rebuild read the real state again.
void IPCamSetting::addSwitchSection(const std::string& id, int64_t code, const std::string& footer) {
  const RowInfo* info = rowInfo(code);
  auto hub = TessaraGlobalHandler::sharedInstance();
  const std::string mac = deviceMac();
  if (!_dicSwitchStatus.count(code) && hub) {
    switch (code) {
      case kRowPanDirection:
        _dicSwitchStatus[code] = hub->isPTDevicePanDirectionIsSameWithGesture();
        break;
      case kRowPasswordValidation: {
        const auto* record = currentLocalRecord();
        // The switch reads the other way round from the stored fact: it is on when the password
        // has to be asked for, that is when no password is saved. A camera without a local record
        // therefore shows on.
        _dicSwitchStatus[code] = !(record && hub->isDevicePasswordSaved(*record));
        break;
      }
      case kRowFullDuplex:
        _dicSwitchStatus[code] = hub->isDeviceEnableFullDuplex(mac);
        break;
      case kRowLED:
        _dicSwitchStatus[code] = camSettingModifyData_.getLEDStatus();
        break;
      case kRowIndicator:
        _dicSwitchStatus[code] = hub->getDeviceUserDefaultKey(mac, "status_indicator");
        break;
      case kRowPrivacy:
        // With no reported privacy state no entry is made, and switchState then gives off.
        // _isPrivacyMode follows the value because openMotionPage uses it to decide whether a
        // snapshot can be asked for.
        if (camSettingModifyData_.privacy_status) {
          _dicSwitchStatus[code] = *camSettingModifyData_.privacy_status;
          _isPrivacyMode = *camSettingModifyData_.privacy_status;
        }
        break;
      default:
        break;
    }
  }
  // Makes sure the code has a change mark without overwriting one that is already set.
  if (code >= kRowPanDirection && code <= kRowPrivacy && !_dicDataModified.count(code)) _dicDataModified[code] = false;
  // The "more settings" title goes to the first section of that group only. This is the same test
  // as moreHeader in parseAllThings, so the title appears once whether the group begins with a
  // plain row or a switch.
  const bool first =
      std::find(m_sectionTitlesList.begin(), m_sectionTitlesList.end(), kHeaderMore) == m_sectionTitlesList.end();
  Value rows = Value::object();
  rows[info->rowKey] = L(info->rowKey);
  addSection(id, first ? kHeaderMore : "", std::move(rows), footer);
}

// Rebuilds the whole section list from the two records, the feature lists and the switch states.
// The order of the blocks is the order on screen. It sends nothing and does not redraw, so callers
// follow it with reloadTable or reloadData.
void IPCamSetting::parseAllThings() {
  m_IPCamSettingInfo.clear();
  m_sectionTitlesList.clear();
  // A section left out this time must not keep its old index: another section could now sit there,
  // and a tap or a cell would be taken for the wrong kind. -1 matches no index path.
  for (int64_t* s :
       {&m_SECTION_GENERALINFO, &m_SECTION_EVENTTRIGGER_MD, &m_SECTION_EVENTTRIGGER_SD,
        &m_SECTION_EVENTTRIGGER_TEMPERATURE_DETECTION, &m_SECTION_EXTENDERMODE, &m_SECTION_WIRELESSCONNECTION,
        &m_SECTION_TIMEZONE, &m_SECTION_MORESETTINGS_PAN_DIRECTION, &m_SECTION_MORESETTINGS_CHANGE_PASSWORD,
        &m_SECTION_MORESETTINGS_STARTUP_CHIME, &m_SECTION_MORESETTINGS_SWITCH_LED,
        &m_SECTION_MORESETTINGS_DISPLAY_INDICATOR, &m_SECTION_MORESETTINGS_PASSWORD_VALIDATION,
        &m_SECTION_MORESETTINGS_TWO_WAY_AUDIO, &m_SECTION_MORESETTINGS_PRIVACY})
    *s = -1;
  const Value features = m_infoDict.value("feature", Value::array());
  const auto has = [&](const char* f) { return find_StringAtArray(features, f); };
  const auto& rx = camSettingData_;
  const auto& wk = camSettingModifyData_;
  // Gives the group title to the first event section present and an empty string to the later
  // ones. If motion is left out, sound gets the title; if both are, temperature does.
  auto eventHeader = [&] {
    return std::find(m_sectionTitlesList.begin(), m_sectionTitlesList.end(), kHeaderEvent) == m_sectionTitlesList.end()
               ? kHeaderEvent
               : "";
  };
  auto moreHeader = [&] {
    return std::find(m_sectionTitlesList.begin(), m_sectionTitlesList.end(), kHeaderMore) == m_sectionTitlesList.end()
               ? kHeaderMore
               : "";
  };

  // 1: general information.
  m_sectDict_GenralInfo = Value::object();
  // The row carries the edited name, so a redraw does not bring back the old one. The title below
  // keeps the confirmed name until the camera answers.
  m_sectDict_GenralInfo["IPCAMSETVC_TITLE_ROW_RENAME"] = m_modify_Name;
  addSection(kSecGeneral, kSecGeneral, m_sectDict_GenralInfo, "");
  if (m_title) m_title->setText(m_org_Name);

  // Read from the working copy, so the motion and sound rows disappear as soon as applyAll has
  // asked for privacy mode, before the camera confirms it. The temperature row does not depend on
  // it.
  const bool privacyOn = wk.privacy_status.value_or(false);
  // 2, 3: motion and sound detection.
  if (!privacyOn && rx.MD_isSetting && has("MD") && (!has("SDCARD") || rx.MD_supportRecording)) {
    // Recording is named only if detection is on, the camera supports recording and recording is
    // on. With detection on, support present and recording off, the row says enabled; with
    // detection off it says disabled whatever the recording fields hold. For a camera that lists
    // SDCARD the row exists only if the record reports recording support.
    const char* v = !wk.MD_status                                     ? "STATUS_DISABLE"
                    : wk.MD_supportRecording && wk.MD_recordingStatus ? "RECORDING_BY_MD"
                                                                      : "STATUS_ENABLE";
    addSection(kSecMD, eventHeader(), Value{{"IPCAMSETVC_TITLE_ROW_MD", L(v)}}, "");
  }
  if (!privacyOn && rx.SD_isSetting && has("SD") && (!has("SDCARD") || rx.SD_supportRecording)) {
    const char* v = !wk.SD_status                                     ? "STATUS_DISABLE"
                    : wk.SD_supportRecording && wk.SD_recordingStatus ? "RECORDING_BY_SD"
                                                                      : "STATUS_ENABLE";
    addSection(kSecSD, eventHeader(), Value{{"IPCAMSETVC_TITLE_ROW_SD", L(v)}}, "");
  }
  // 4: temperature detection.
  // Its detail is its state, as the motion and sound rows show theirs (its own title there again
  // told a person nothing).
  if (rx.thermal_isSetting)
    addSection(kSecTD, eventHeader(),
               Value{{"IPCAMSETVC_TITLE_ROW_TD", L(wk.thermal_enable ? "STATUS_ENABLE" : "STATUS_DISABLE")}}, "");
  // 5: the repeater.
  if (rx.repeater_isSetting && !wk.repeater_wirelessDisableStatus) {
    std::string v;
    // An extended name of "0" makes the row show the SSID of the wireless network itself; any
    // other value, a missing one included, shows the repeater's own SSID. An SSID that is absent
    // leaves the detail empty.
    if (wk.repeater_status)
      v = wk.repeater_APExtendName.value_or("") == "0" ? wk.repeater_wirelessSSID.value_or("")
                                                       : wk.repeater_APSSID.value_or("");
    else
      v = L("ROUTERSETTINGSECURITYVC_CELL_DISABLE");
    addSection(kSecExtender, kSecExtender, Value{{"IPCAMSETVC_TITLE_ROW_REPEATERSTATUS", v}}, "");
  }
  // 6: the camera's Wi-Fi.
  if (has("WIFI")) addSection(kSecWireless, moreHeader(), Value{{"wifi_setting", L("wifi_setting")}}, "");
  // 7: time zone.
  if (rx.timeZone_isSetting) {
    // The plain title is the fallback when the camera's family has no time zone page or the index
    // is not found. Otherwise country and zone are joined with "$$", and the cell later shows the
    // part before that mark.
    std::string v = L("timezone");
    if (auto page = TimeZoneViewController::initWithInfoDict(m_infoDict, rx)) {
      const Value found = page->findTimeZoneDictionarywithIndex(rx.timeZone_index, false);
      if (found.is_object())
        v = platform::stringValue(found, "Country") + "$$" + platform::stringValue(found, "TimeZone");
    }
    addSection(kSecTimeZone, moreHeader(), Value{{"IPCAMSETVC_TITLE_ROW_TIMEZONE", v}}, "");
  }
  // 8 to 15: the switch rows and the password change.
  if (has("PTZ")) addSwitchSection(kSecPan, kRowPanDirection, "PROMPT_LABEL_PT_PAN_DIRECTION");
  if (has("LULLABY")) {
    addSection(kSecPassword, moreHeader(), Value{{"CHANGE_PASSWORD", L("CHANGE_PASSWORD")}}, "");
    addSwitchSection(kSecChime, kRowChime, "lbl_startup_chime");
  }
  if (has("LED")) addSwitchSection(kSecLED, kRowLED, "PROMPT_SWITCH_LED_DETAIL");
  if (has("STATUS")) addSwitchSection(kSecIndicator, kRowIndicator, "PROMPT_DISPLAY_INDICATOR");
  // Password validation concerns the password saved on this device for a local connection, so a
  // remote camera does not get the row.
  if (!_isRemoteDev) addSwitchSection(kSecValidation, kRowPasswordValidation, "LABEL_LOCAL_MODE_PASSWORD_VALIDATION");
  // Full duplex is offered only if both codes are in both lists, "feature" and "device_feature".
  // One code missing from either list hides the row.
  const Value deviceFeatures = m_infoDict.value("device_feature", Value::array());
  if (has("2WF") && has("2WA") && find_StringAtArray(deviceFeatures, "2WF") &&
      find_StringAtArray(deviceFeatures, "2WA"))
    addSwitchSection(kSecTwoWay, kRowFullDuplex, "PROMPT_TWO_WAY_AUDIO_WITH_FULL_DUPLEX");
  if (has("PRIVACY")) addSwitchSection(kSecPrivacy, kRowPrivacy, "");

  // The section indices, as the table would record them when it asks for the row counts.
  for (size_t i = 0; i < m_IPCamSettingInfo.size(); ++i) {
    // The indices are taken from the finished list and not while adding, so optional sections
    // shift them correctly. With only general information, sound and LED present they become 0, 1
    // and 2, and the rest stay -1.
    const std::string id = platform::stringValue(m_IPCamSettingInfo[i], kSectionKey);
    const auto s = static_cast<int64_t>(i);
    if (id == kSecGeneral) m_SECTION_GENERALINFO = s;
    if (id == kSecMD) m_SECTION_EVENTTRIGGER_MD = s;
    if (id == kSecSD) m_SECTION_EVENTTRIGGER_SD = s;
    if (id == kSecTD) m_SECTION_EVENTTRIGGER_TEMPERATURE_DETECTION = s;
    if (id == kSecExtender) m_SECTION_EXTENDERMODE = s;
    if (id == kSecWireless) m_SECTION_WIRELESSCONNECTION = s;
    if (id == kSecTimeZone) m_SECTION_TIMEZONE = s;
    if (id == kSecPan) m_SECTION_MORESETTINGS_PAN_DIRECTION = s;
    if (id == kSecPassword) m_SECTION_MORESETTINGS_CHANGE_PASSWORD = s;
    if (id == kSecChime) m_SECTION_MORESETTINGS_STARTUP_CHIME = s;
    if (id == kSecLED) m_SECTION_MORESETTINGS_SWITCH_LED = s;
    if (id == kSecIndicator) m_SECTION_MORESETTINGS_DISPLAY_INDICATOR = s;
    if (id == kSecValidation) m_SECTION_MORESETTINGS_PASSWORD_VALIDATION = s;
    if (id == kSecTwoWay) m_SECTION_MORESETTINGS_TWO_WAY_AUDIO = s;
    if (id == kSecPrivacy) m_SECTION_MORESETTINGS_PRIVACY = s;
  }
}

std::vector<std::string> IPCamSetting::sectionIds() const {
  std::vector<std::string> out;
  for (const auto& s : m_IPCamSettingInfo) out.push_back(platform::stringValue(s, kSectionKey));
  return out;
}

// Gives -1 for a section that is not shown, the same value the recorded indices use for absence.
int64_t IPCamSetting::sectionOf(const std::string& id) const {
  for (size_t i = 0; i < m_IPCamSettingInfo.size(); ++i)
    if (platform::stringValue(m_IPCamSettingInfo[i], kSectionKey) == id) return static_cast<int64_t>(i);
  return -1;
}

std::string IPCamSetting::sectionIdAt(int64_t section) const {
  if (section < 0 || static_cast<size_t>(section) >= m_IPCamSettingInfo.size()) return {};
  return platform::stringValue(m_IPCamSettingInfo[static_cast<size_t>(section)], kSectionKey);
}

// Translates a row number into its key by stepping from the start of the section object. This
// needs the object to yield its row entries ahead of the two bookkeeping keys.
std::string IPCamSetting::rowKeyAt(int64_t section, int64_t row) const {
  if (section < 0 || static_cast<size_t>(section) >= m_IPCamSettingInfo.size() || row < 0) return {};
  const Value& s = m_IPCamSettingInfo[static_cast<size_t>(section)];
  if (static_cast<size_t>(row) + 2 > s.size()) return {};
  auto it = s.begin();
  std::advance(it, row);
  return it.key();
}

// The value as parseAllThings stored it. Some are already localised, while others are raw text
// such as an SSID or the "$$" pair, so configureCell decides how to show each.
std::string IPCamSetting::rowValueAt(int64_t section, int64_t row) const {
  const std::string key = rowKeyAt(section, row);
  if (key.empty()) return {};
  return platform::stringValue(m_IPCamSettingInfo[static_cast<size_t>(section)], key);
}

int64_t IPCamSetting::switchCodeOfSection(int64_t section) const {
  // Needed before the comparisons: sections that are absent hold -1, so a negative argument would
  // match the first of them and be taken for a switch.
  if (section < 0) return -1;
  if (section == m_SECTION_MORESETTINGS_PAN_DIRECTION) return kRowPanDirection;
  if (section == m_SECTION_MORESETTINGS_PASSWORD_VALIDATION) return kRowPasswordValidation;
  if (section == m_SECTION_MORESETTINGS_TWO_WAY_AUDIO) return kRowFullDuplex;
  if (section == m_SECTION_MORESETTINGS_SWITCH_LED) return kRowLED;
  if (section == m_SECTION_MORESETTINGS_DISPLAY_INDICATOR) return kRowIndicator;
  if (section == m_SECTION_MORESETTINGS_PRIVACY) return kRowPrivacy;
  if (section == m_SECTION_MORESETTINGS_STARTUP_CHIME) return kRowChime;
  return -1;
}

// A code without an entry counts as off. Where unknown has to differ from off, as for the chime,
// the caller looks in _dicSwitchStatus itself.
bool IPCamSetting::switchState(int64_t code) const {
  auto it = _dicSwitchStatus.find(code);
  return it != _dicSwitchStatus.end() && it->second;
}

// ---- table -------------------------------------------------------------------------------------

int64_t IPCamSetting::numberOfSectionsInTableView(TableView&) {
  return static_cast<int64_t>(m_IPCamSettingInfo.size());
}

int64_t IPCamSetting::numberOfRowsInSection(TableView&, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= m_IPCamSettingInfo.size()) return 0;
  // The 2 is the section id and the footer key that addSection stores beside the rows: an object
  // of three entries is one row.
  return static_cast<int64_t>(m_IPCamSettingInfo[static_cast<size_t>(section)].size()) - 2;
}

std::optional<std::string> IPCamSetting::titleForHeaderInSection(TableView&, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= m_sectionTitlesList.size()) return std::nullopt;
  const std::string& key = m_sectionTitlesList[static_cast<size_t>(section)];
  if (key.empty() || isPad()) return std::nullopt;
  return L(key);
}

double IPCamSetting::heightForHeaderInSection(TableView&, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= m_sectionTitlesList.size() ||
      m_sectionTitlesList[static_cast<size_t>(section)].empty())
    return 0.01;
  return isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : kPhoneHeaderHeight;
}

std::shared_ptr<View> IPCamSetting::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= m_sectionTitlesList.size()) return nullptr;
  const std::string& key = m_sectionTitlesList[static_cast<size_t>(section)];
  if (key.empty()) return nullptr;
  if (!isPad()) {
    // The phone's header: the title in the header's own height and the table's width, so it
    // neither reaches into the first row (the photo) nor past the screen.
    const double width = tv.bounds().width();
    auto header = std::make_shared<View>(Rect{0, 0, width, kPhoneHeaderHeight});
    auto label = std::make_shared<Label>(Rect{15, kPhoneHeaderHeight - 24, width - 30, 18});
    label->setFont(Font::systemFont(13));
    label->setTextColor(Color::darkGray());
    label->setBackgroundColor(Color::clear());
    label->setText(L(key));
    header->addSubview(label);
    return header;
  }
  // Remembered for viewDidLayoutSubviews, which rebuilds the headers when the table's width no
  // longer matches. Phone headers do not set it.
  headersWidth_ = tv.bounds().width();
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(L(key));
  return h;
}

// The reload makes new headers, and these store the new width in headersWidth_, so the next layout
// pass finds both equal and does not reload again.
void IPCamSetting::viewDidLayoutSubviews() {
  RebootFormVC::viewDidLayoutSubviews();
  // The tablet's headers take the table's width when made; the page may be made before the split
  // view gives it its narrower detail column, and underlines of the wider table would run past
  // the cells to the screen's edge.
  if (isPad() && m_table && headersWidth_ >= 0 && m_table->bounds().width() != headersWidth_) reloadTable();
}

// Measures the localised footer text; 0.01 stands for no footer and is tested by
// viewForFooterInSection. A real footer is at least 10 high, so the two cannot be confused.
double IPCamSetting::footerHeight(TableView& tv, int64_t section) const {
  if (section < 0 || static_cast<size_t>(section) >= m_IPCamSettingInfo.size()) return 0.01;
  const std::string key = platform::stringValue(m_IPCamSettingInfo[static_cast<size_t>(section)], kFooterKey);
  const std::string text = key.empty() ? std::string() : L(key);
  if (text.empty()) return 0.01;
  // The label keeps clear of the table's edges, so it is measured at the width it gets.
  const double width = tv.bounds().width() - (isPad() ? 130 : 30);
  return UILabel_AutoHeight::heightForFont(Font::systemFont(12), static_cast<float>(width), text) + 10;
}

double IPCamSetting::heightForFooterInSection(TableView& tv, int64_t section) {
  return footerHeight(tv, section);
}

std::shared_ptr<View> IPCamSetting::viewForFooterInSection(TableView& tv, int64_t section) {
  const double h = footerHeight(tv, section);
  if (h <= 0.01) return nullptr;
  const std::string key = platform::stringValue(m_IPCamSettingInfo[static_cast<size_t>(section)], kFooterKey);
  const double width = tv.bounds().width();
  auto v = std::make_shared<View>(Rect{0, 0, width, h});
  // The margins must match the 130 and 30 taken off in footerHeight. At a table width of 320 on a
  // phone the label gets 290, the width its text was measured at; otherwise the last line could be
  // cut off.
  auto label = std::make_shared<Label>(isPad() ? Rect{65, 5, width - 130, h - 10} : Rect{15, 0, width - 30, h - 10});
  label->setFont(Font::systemFont(12));
  // Dark enough to read on the grouped table's grey.
  label->setTextColor(Color::darkGray());
  label->setNumberOfLines(0);
  label->setLineBreakMode(LineBreakMode::WordWrap);
  label->setTextAlignment(isPad() ? TextAlignment::Left : TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  label->setText(L(key));
  v->addSubview(label);
  return v;
}

// Estimates the height from the texts the cell will show, with 44 as the least. Rows whose text is
// known here are measured directly, and the rest are measured through a throwaway cell. A change
// to fonts or texts in configureCell has to be followed here.
double IPCamSetting::heightForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.section == m_SECTION_GENERALINFO && ip.row == 0) return 100;
  const double padding = isPad() ? kPadPadding : 0;
  // On a phone 320 wide this gives 300. A switch row then loses 15 and 61, leaving 224 for the
  // title, while a row with an arrow loses 15 and 20 and keeps 265.
  const double cellWidth = tv.bounds().width() - 2 * padding - (isPad() ? 0 : 20);
  const int64_t code = switchCodeOfSection(ip.section);
  std::string title, detail;
  double accessory = 20;
  if (code >= 0) {
    title = L(rowInfo(code)->titleKey);
    // The switch's own width and a gap of 10.
    accessory = 51 + 10;
  } else if (ip.section == m_SECTION_WIRELESSCONNECTION) {
    title = rowValueAt(ip.section, ip.row);
  } else if (ip.section == m_SECTION_TIMEZONE) {
    title = L("timezone");
    const std::string v = rowValueAt(ip.section, ip.row);
    // When there is no "$$", find gives npos and substr returns the whole string, so the plain
    // fallback title passes through unchanged.
    detail = L(v.substr(0, v.find("$$")));
  } else if (ip.section == m_SECTION_MORESETTINGS_CHANGE_PASSWORD) {
    title = L("CHANGE_PASSWORD");
  } else {
    // A temporary cell gets the same configuration as the real one and reports its height. It is
    // discarded after that and is never put into the table.
    TitlewithDetailLabelCell cell("Cell");
    cell.setFrame(Rect{0, 0, tv.bounds().width(), 44});
    configureCell(cell, ip);
    return std::max<double>(44, cell.getCellHeight());
  }
  const double width = cellWidth - 15 - accessory;
  const double h = UILabel_AutoHeight::heightForFont(Font::boldSystemFont(18), static_cast<float>(width), title) +
                   UILabel_AutoHeight::heightForFont(Font::systemFont(14), static_cast<float>(width), detail) + 20;
  return std::max(44.0, h);
}

// Makes a new cell on each call instead of reusing one, so no state is carried over from another
// row. The class chosen here decides what configureCell can reach: the name row needs
// UITableViewSnapshotCell, and padding is applied only to PaddingTableViewCell types.
std::shared_ptr<TableViewCell> IPCamSetting::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  std::shared_ptr<TableViewCell> cell;
  const int64_t s = ip.section;
  if (s == m_SECTION_GENERALINFO && ip.row == 0) {
    cell = UITableViewSnapshotCell::loadFromLayout("CellRename");
  } else if (s == m_SECTION_WIRELESSCONNECTION) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Subtitle, "CellWirelessConnection");
  } else if (s == m_SECTION_EVENTTRIGGER_MD || s == m_SECTION_EVENTTRIGGER_SD ||
             s == m_SECTION_EVENTTRIGGER_TEMPERATURE_DETECTION) {
    cell = std::make_shared<TitlewithDetailLabelCell>("CellEvent");
  } else if (switchCodeOfSection(s) >= 0 || s == m_SECTION_MORESETTINGS_CHANGE_PASSWORD) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Subtitle, "CellMoreSettings");
  } else if (s == m_SECTION_TIMEZONE) {
    cell = std::make_shared<TitlewithDetailLabelCell>("CellMoreSettings");
  } else {
    cell = std::make_shared<TitlewithDetailLabelCell>("Cell");
  }
  (void)tv;
  // Details dark enough to read on white (a row that must look inert sets its own grey).
  if (cell->detailTextLabel()) cell->detailTextLabel()->setTextColor(Color::darkGray());
  configureCell(*cell, ip);
  return cell;
}

void IPCamSetting::willDisplayCell(TableView&, TableViewCell& cell, const IndexPath& ip) {
  // The cell was configured once when it was made and is configured again here, so configureCell
  // has to give the same result when it is repeated on one cell.
  configureCell(cell, ip);
}

// Fills a cell by the section it belongs to. It starts from common settings and lets each branch
// change them, so a repeated call does not build on what the last one left.
void IPCamSetting::configureCell(TableViewCell& cell, const IndexPath& ip) {
  cell.setBackgroundColor(Color::white());
  cell.setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell.setAccessoryView(nullptr);
  const int64_t s = ip.section;
  const std::string key = rowKeyAt(s, ip.row);
  const std::string value = rowValueAt(s, ip.row);
  const int64_t code = switchCodeOfSection(s);
  if (s == m_SECTION_GENERALINFO && ip.row == 0) {
    if (auto* snap = dynamic_cast<UITableViewSnapshotCell*>(&cell)) configureNameCell(*snap);
  } else if (s == m_SECTION_EVENTTRIGGER_MD) {
    // Cameras with a PIR sensor get their own title. The row key itself stays the same, so section
    // lookups are not affected.
    cell.textLabel()->setText(L(findAtFeature("PIR") ? "IPCAMSETVC_TITLE_ROW_MD_WITH_PIR" : key));
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText(L(value));
  } else if (s == m_SECTION_EVENTTRIGGER_SD || s == m_SECTION_EVENTTRIGGER_TEMPERATURE_DETECTION) {
    cell.textLabel()->setText(L(key));
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText(L(value));
  } else if (s == m_SECTION_EXTENDERMODE) {
    cell.textLabel()->setText(L(key));
    // Shown without localisation: it is an SSID, or the disabled text that parseAllThings has
    // already localised.
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText(value);
  } else if (code >= 0) {
    cell.setSelectionStyle(TableViewCellSelectionStyle::None);
    // A new switch is made each time and replaces the previous one as accessory. Its tag carries
    // the row code, which is how onSwitchToggled knows what was changed.
    auto sw = std::make_shared<Switch>();
    sw->setOnTintColor(accent());
    sw->setTag(code);
    std::weak_ptr<ViewController> weak = weak_from_this();
    sw->addTarget(
        this,
        [weak](Control& c) {
          auto page = std::dynamic_pointer_cast<IPCamSetting>(weak.lock());
          if (auto* s2 = dynamic_cast<Switch*>(&c); page && s2) page->onSwitchToggled(*s2);
        },
        ValueChanged, "onSwitchToggled:");
    sw->setOn(switchState(code));
    // The working copy is brought in line with what the switch shows, so drawing these rows also
    // writes to camSettingModifyData_. parseAllThings reads the privacy value from there to decide
    // on the motion and sound rows.
    if (code == kRowLED) camSettingModifyData_.setLEDStatus(switchState(code));
    if (code == kRowPrivacy) camSettingModifyData_.setPrivacyStatus(switchState(code));
    // Stays disabled until the camera has reported the chime's state, because an entry for it
    // comes only from that answer or from the user's own toggle.
    if (code == kRowChime) sw->setEnabled(_dicSwitchStatus.count(kRowChime) > 0);
    cell.setAccessoryView(sw);
    cell.textLabel()->setText(L(rowInfo(code)->titleKey));
    // Beside a switch on a phone the title has some 230 points: a smaller size keeps it on one line.
    cell.textLabel()->setFont(Font::boldSystemFont(isPad() ? 18 : 16));
    cell.textLabel()->setNumberOfLines(0);
    if (cell.detailTextLabel()) cell.detailTextLabel()->setTextColor(Color::darkGray());
  } else if (s == m_SECTION_WIRELESSCONNECTION) {
    cell.setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    cell.textLabel()->setText(value);
    // The row stays visible without a local connection but looks inert. didSelectRowAtIndexPath
    // makes the same test and then opens a reminder page instead of the Wi-Fi settings.
    const bool local = m_lastConnType == 1;
    cell.textLabel()->setTextColor(local ? Color::black() : Color::gray());
    cell.setSelectionStyle(local ? TableViewCellSelectionStyle::Blue : TableViewCellSelectionStyle::None);
  } else if (s == m_SECTION_TIMEZONE) {
    cell.textLabel()->setText(L("timezone"));
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText(L(value.substr(0, value.find("$$"))));
  } else if (s == m_SECTION_MORESETTINGS_CHANGE_PASSWORD) {
    cell.setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    cell.textLabel()->setText(L("CHANGE_PASSWORD"));
    cell.textLabel()->setFont(Font::boldSystemFont(18));
  } else {
    cell.textLabel()->setText(L(key));
    if (cell.detailTextLabel()) cell.detailTextLabel()->setText(value);
  }
  if (auto* padded = dynamic_cast<PaddingTableViewCell*>(&cell)) padded->setPadding(isPad() ? kPadPadding : 0);
}

// Sets up the name field and the photo. The photo comes from the stored snapshot if there is one,
// else from the address in the camera's dictionary, else it is a plain icon.
void IPCamSetting::configureNameCell(UITableViewSnapshotCell& cell) {
  cell.setSelectionStyle(TableViewCellSelectionStyle::None);
  cell.setAccessoryType(TableViewCellAccessory::None);
  cell.lbRename->setText(L("IPCAMSETVC_TITLE_ROW_RENAME"));
  cell.lbRename->setTextAlignment(isPad() ? TextAlignment::Center : TextAlignment::Left);
  auto field = cell.tfDeviceName;
  field->setDelegate(as<TextFieldDelegate>());
  field->setReturnKeyType(ReturnKeyType::Done);
  field->setPlaceholder(L("ERR_MSG_DEVICE_NAME_REQUIRED"));
  field->setTextAlignment(TextAlignment::Left);
  field->setTextColor(Color::rgba(0.427, 0.427, 0.447, 1));
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field->setKeyboardType(KeyboardType::Default);
  field->setTag(kNameFieldTag);
  // An edit in progress keeps its text when the table redraws.
  if (!field->isFirstResponder())
    field->setText(platform::stringValue(m_sectDict_GenralInfo, "IPCAMSETVC_TITLE_ROW_RENAME"));
  // onClickBackButton refuses to leave while this is empty. It is the text at the last
  // configuration of the cell, not at the last keystroke.
  currentDeviceName_ = field->text();

  auto content = cell.contentView();
  // The cell is configured more than once, so the earlier photo and its badge are removed first;
  // otherwise the views and their tap recognisers would pile up.
  if (auto old = content->viewWithTag(kPhotoTag)) old->removeFromSuperview();
  if (auto old = content->viewWithTag(kPhotoTag + 1)) old->removeFromSuperview();
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->setNumberOfTapsRequired(1);
  tap->addTarget(this, [weak](GestureRecognizer&) {
    if (auto page = std::dynamic_pointer_cast<IPCamSetting>(weak.lock())) page->onImageTapped();
  });
  const bool stored = hasStoredSnapshot();
  // With a stored snapshot this value only serves as a sign that there is a picture, which is then
  // drawn from disk. It is used as an address only in the other case.
  const std::string address = stored ? nsstring::filteredMAC(deviceMac()) : platform::stringValue(m_infoDict, "image");
  // The layout's own image view stays hidden and serves as a place marker: it takes the photo's
  // frame below and is the popover's anchor when the photo view cannot be found.
  cell.ivDevice->setHidden(true);
  std::shared_ptr<View> photo;
  if (!address.empty()) {
    auto image = std::make_shared<AsyncImageView>(Rect{20, 13, 73, 73});
    image->setTag(kPhotoTag);
    auto placeholder = std::make_shared<ImageView>(Rect{0, 0, 60, 60});
    placeholder->setImage(Image::named("a_d_no_icon"));
    if (stored) {
      if (isPad()) image->setFrame(Rect{0, 13, 100, 75});
      if (auto path = TessaraGlobalHandler::snapshotPath(deviceMac(), false)) image->drawImage(*path);
    } else {
      image->loadImageFromURL(address, placeholder, true);
    }
    photo = image;
  } else {
    auto image = std::make_shared<ImageView>(Rect{0, 0, 60, 60});
    image->setImage(Image::named("a_d_no_icon"));
    image->setTag(kPhotoTag);
    photo = image;
  }
  photo->setUserInteractionEnabled(true);
  photo->addGestureRecognizer(tap);
  content->addSubview(photo);
  cell.ivDevice->setFrame(photo->frame());
  if (!address.empty()) {
    auto badge = std::make_shared<ImageView>();
    badge->setImage(Image::named("change_snapshot_icon"));
    // The fallback size keeps the badge in place if its image is not available. With a photo at
    // 20, 13 of size 73 by 73 and a badge of 20 by 20, the badge starts at 73, 66 and ends flush
    // with the photo's lower right corner.
    const Size size = badge->image() ? badge->image()->size() : Size{20, 20};
    const Rect f = photo->frame();
    badge->setFrame(Rect{f.maxX() - size.width, f.maxY() - size.height, size.width, size.height});
    badge->setTag(kPhotoTag + 1);
    content->addSubview(badge);
  }
}

// Sends a tap to the page for its section by comparing with the recorded indices. Switch rows and
// the name row match no branch and do nothing here.
void IPCamSetting::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Set before a page is pushed, so that an edit ended by the push restores the stored name and
  // raises no alert about an invalid one.
  _delayAction = true;
  // Holds a strong reference for the length of the call, because pushing, popping or a callback
  // could release the last owner of the page while its method is still running.
  auto keep = self();
  const int64_t s = ip.section;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (s == m_SECTION_EVENTTRIGGER_MD) {
    // Marks the next snapshot as meant for the motion page. didIPCamSnapshot ignores a snapshot
    // when neither this nor _isChangingDeviceImage is set.
    _isEnteringMDSetting = true;
    openMotionPage();
  } else if (s == m_SECTION_EVENTTRIGGER_SD) {
    pushGroupPage("IPCamSetting_SDRootVC", true);
  } else if (s == m_SECTION_EVENTTRIGGER_TEMPERATURE_DETECTION) {
    pushGroupPage("IPCamSetting_TDRootVC", true);
  } else if (s == m_SECTION_EXTENDERMODE) {
    if (rowKeyAt(s, ip.row) == "IPCAMSETVC_TITLE_ROW_REPEATERSTATUS") pushGroupPage("IPCamSetting_RepeaterVC", true);
  } else if (s == m_SECTION_WIRELESSCONNECTION) {
    if (ip.row != 0) return;
    if (m_lastConnType == 1) {
      auto page = HubPages::make("IPCamSetting_WirelessTVC");
      if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page))
        a->setPageArguments(Value{{"mode", hub && hub->isRemoteDevice(m_tessaraNO)}, {"infoDict", m_infoDict}});
      if (auto nav = navigationController()) nav->pushViewController(page, true);
    } else {
      auto page = HubPages::make("IPCamSetting_WirelessRemind");
      if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page)) a->setPageArguments(Value::object());
      if (auto nav = navigationController()) nav->pushViewController(page, true);
    }
  } else if (s == m_SECTION_TIMEZONE) {
    // A family without a time zone page (Z17) opens nothing.
    auto page = TimeZoneViewController::initWithInfoDict(m_infoDict, camSettingData_);
    if (!page) {
      tv.deselectRowAtIndexPath(ip, true);
      return;
    }
    // The time zone page reports back through this delegate, as the group pages do.
    page->delegate = as<IPCamSettingDelegate>();
    if (auto nav = navigationController()) nav->pushViewController(page, true);
  } else if (s == m_SECTION_MORESETTINGS_CHANGE_PASSWORD) {
    const Value features = m_infoDict.value("feature", Value::array());
    if (!find_StringAtArray(features, "LULLABY")) return;
    const std::string password = hub ? hub->camGetDevicePassword(m_tessaraNO).value_or("") : "";
    auto page = HubPages::make("ChangeEmailAndPWViewController");
    if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page))
      a->setPageArguments(Value{{"nibName", "ChangeEmailAndPWViewController"},
                                {"deviceID", m_tessaraNO},
                                {"pageType", 2},
                                {"currentPassword", password}});
    if (auto nav = navigationController()) nav->pushViewController(page, true);
  }
}

// Makes a detail page by name and hands over what it needs before pushing it. A name for which no
// page can be made does nothing.
void IPCamSetting::pushGroupPage(const std::string& name, bool withDelegate) {
  auto page = HubPages::make(name);
  if (!page) return;
  if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page))
    a->setPageArguments(Value{{"nibName", Layouts::nameForIdiom(name)}, {"infoDict", m_infoDict}});
  if (auto g = std::dynamic_pointer_cast<CameraSettingGroupPage>(page)) {
    // The page gets a constant copy of the working record. It cannot change this page's record
    // directly, and later changes made here do not reach it.
    g->setSettingData(std::make_shared<const IPCamSettingData>(camSettingModifyData_));
    if (withDelegate) g->setSettingDelegate(as<IPCamSettingDelegate>());
    if (name == "IPCamSetting_MDRootVC") g->setSnapshotImage(m_snapshotImage);
  }
  if (name == "IPCamSetting_MDRootVC") m_mdrootVC = page;
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// Opens the motion page in two steps: the snapshot is requested here, and the page is pushed in
// didIPCamSnapshot once it has arrived. In privacy mode no snapshot is requested, so the old image
// is dropped and the page opens at once without one.
void IPCamSetting::openMotionPage() {
  if (_isPrivacyMode) {
    m_snapshotImage.reset();
    pushGroupPage("IPCamSetting_MDRootVC", true);
    _isEnteringMDSetting = false;
    return;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub && hub->camGetSnapshot(cameraType(), m_tessaraNO)) showProgress();
}

// ---- answers -----------------------------------------------------------------------------------

void IPCamSetting::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = self();
  // The payload is type-erased; one that does not hold a Value gives null here and is ignored.
  const Value* d = std::any_cast<Value>(&data.data);
  if (!d) return;
  // The fields in the dictionary win, and those of the response structure fill in when they are
  // missing. The connection type is kept because the Wi-Fi row depends on it.
  m_lastConnType = platform::intValue(d->value("TSI Connect Type", Value(data.connType)));
  const auto event = static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value(data.event))));
  const Value others = d->value("Others", Value::object());
  if (event == kEvConfigAnswer) {
    const std::string type = upper(platform::stringValue(others, "TYPE"));
    if (type == "NAME") {
      // The answer is taken as confirmation of the edited name, so that name now becomes the
      // confirmed one. The dictionary is updated too, because loadName reads it and would
      // otherwise bring the old name back in loadVariables below.
      m_org_Name = m_modify_Name;
      if (m_title) m_title->setText(m_org_Name);
      currentDeviceTitle = m_org_Name;
      m_infoDict["name"] = m_org_Name;
      NotificationCenterHandler::sharedInstance().postNotificationName("updateDeviceList",
                                                                       std::shared_ptr<ViewController>(self()));
      CleanModifyFlag(kFlagName);
    }
    // The flags are cleared first, so that those set afterwards show what this answer contained.
    // The working copy then takes over the received state, with its own flags cleared.
    camSettingData_.setAllSettingFlagto(false);
    camSettingData_.setParameterwithType(type, others);
    camSettingModifyData_ = camSettingData_;
    camSettingModifyData_.setAllSettingFlagto(false);
    if (type == "MD") CleanModifyFlag(kFlagMD);
    if (type == "SD") CleanModifyFlag(kFlagSD);
    // A recorder answer is also read as a motion and a sound answer, as recording is part of those
    // rows. Each flag is cleared just before its parse, so a flag found set proves that the answer
    // carried that group.
    if (type == "RECORDER") {
      CleanModifyFlag(kFlagRecorder);
      camSettingData_.MD_isSetting = false;
      camSettingData_.setParameterwithType("MD", others);
      camSettingData_.SD_isSetting = false;
      camSettingData_.setParameterwithType("SD", others);
      if (camSettingData_.MD_isSetting || camSettingData_.SD_isSetting) camSettingModifyData_ = camSettingData_;
    }
    if (type == "EMAIL") CleanModifyFlag(kFlagEmail);
    if (type == "REPEATER") CleanModifyFlag(kFlagRepeater);
    if (type == "THERMAL_DETECT_CONFIG") CleanModifyFlag(kFlagTD);
    // With several changes sent, each answer clears one flag, and the page goes on waiting until
    // the last is gone. Only then is it safe to reload everything, since loadVariables would
    // overwrite changes still under way.
    if (!stillHaveModifiedSetting()) {
      stopTiming();
      _waitTimeouts.reset();
      loadVariables();
      parseAllThings();
      _originDeviceImageType = _currDeviceImageType = storedPhotoKind();
      reloadTable();
      enablePageBar(true);
    }
  } else if (event == kEvConfigTimeout) {
    stopTiming();
    enablePageBar(true);
    // The camera connection gives up later than the hub's display: when that ran out while the
    // page waited, the user has heard of this silence (alert 2324) and the bar is all that is left.
    const bool told = _waitTimeouts && hubProgressTimeoutCount() != *_waitTimeouts;
    _waitTimeouts.reset();
    if (told) return;
  } else if (event == kEvBootupMusic) {
    // Only the exact text "yes" means on; a missing or different value shows off. The entry made
    // here also enables the switch.
    _dicSwitchStatus[kRowChime] = platform::stringValue(others, "BOOTUPMUSIC") == "yes";
    reloadTable();
    // Takes down one display for each one raised for the chime. The answer to the first request
    // from viewDidLoad finds the counter at 0 and leaves other displays alone.
    if (_chimeDisplays > 0) {
      --_chimeDisplays;
      hideProgress();
    }
  }
  myUIString::Presentation shown = myUIString::Presentation::NotShown;
  myUIString::sharedInstance()->tsiErrorAlert(static_cast<int64_t>(event), d->value("TSI Error Code", Value()), {},
                                              true, kTagNotice, &shown);
  // An alert means that the request came to an end, so the bar must not stay locked behind it.
  if (shown != myUIString::Presentation::NotShown) enablePageBar(true);
}

// One callback serves two requests, told apart by flags. A photo change is checked first and keeps
// the motion page from opening on the same snapshot.
void IPCamSetting::didIPCamSnapshot(const std::string&, std::span<const uint8_t> snapshot, const Value&) {
  auto keep = self();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (_isChangingDeviceImage) {
    // Must come before the save, which overwrites the stored picture that a cancel would bring
    // back.
    keepPhotoForCancel();
    if (hub) hub->saveSnapshot(std::string(snapshot.begin(), snapshot.end()), deviceMac(), false);
    // Replacing one stored photo with another leaves the kinds equal at 1 and 1, so this mark is
    // what makes the change count. Kind 1 stands for a stored snapshot and 0 for none.
    _dicDataModified[kRowPhoto] = true;
    _currDeviceImageType = 1;
    reloadTable();
    _isChangingDeviceImage = false;
    doCheckIsThereAnyModification();
    return;
  }
  if (!_isEnteringMDSetting) return;
  m_snapshotImage = Image::fromData(snapshot);
  pushGroupPage("IPCamSetting_MDRootVC", true);
  _isEnteringMDSetting = false;
}

void IPCamSetting::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  if (data.event != kAccountError && data.event != kAccountRequestFailed) return;
  myUIString::sharedInstance()->errorAlert("", data.strMessage, {}, kTagNotice);
}

// Parses the configuration into both records, so the values count as the confirmed state and the
// working state alike. The table is not redrawn here.
void IPCamSetting::updateUserSetting(const Value& config) {
  camSettingData_.parseAllData(config);
  camSettingModifyData_.parseAllData(config);
}

// ---- name --------------------------------------------------------------------------------------

bool IPCamSetting::isValidName(const std::string& name) {
  auto fail = [&](const char* key) {
    myUIString::sharedInstance()->errorAlert(L("IPCAMSETTING_TITLE_INVALID_NAME"), L(key), {}, kTagInvalidName);
    return false;
  };
  if (name.empty()) {
    // Puts the confirmed name back as the edited one, so that an empty name is not left pending
    // after the refusal.
    loadName();
    return fail("IPCAMSETTING_MSG_INVALID_NAME_ZERO_LENGTH");
  }
  if (utf8Length(name) > 32) return fail("IPCAMSETTING_MSG_INVALID_NAME_OUTOF_LENGTH");
  for (unsigned char c : name)
    if (!(std::isalnum(c) && c < 0x80) && c != '-') return fail("IPCAMSETTING_MSG_INVALID_NAME_COMPOSITION");
  return true;
}

// Sends the name to the camera and, if the device number is known, to the account as well. If the
// hub refuses the camera request, neither the progress display nor the account update follows.
void IPCamSetting::apply_Name() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !hub->camSetUpdateName(m_tessaraNO, m_modify_Name)) return;
  showProgress();
  // For a local camera m_tessaraNO may be a MAC, so the number is looked up by it. An empty result
  // means there is no account entry to rename, and the camera alone is told.
  const std::string number = _isRemoteDev ? m_tessaraNO : hub->getTessaraNoByMAC(m_tessaraNO);
  if (!number.empty())
    hub->setDeviceInfo(Value{{"tessara_id", number}, {"force_unverify", false}, {"device_name", m_modify_Name}},
                       as<TessaraAccountDelegate>());
}

// Drops the edited name. cancelAll passes false because it clears the flags and redraws by itself
// once everything has been undone; with true this method does so for the name alone.
void IPCamSetting::cancelName_WithUI(bool withUI) {
  m_modify_Name = m_org_Name;
  m_sectDict_GenralInfo["IPCAMSETVC_TITLE_ROW_RENAME"] = m_modify_Name;
  if (!withUI) return;
  CleanModifyFlag(kFlagName);
  if (!stillHaveModifiedSetting()) enablePageBar(true);
  parseAllThings();
  reloadTable();
}

void IPCamSetting::UITextFiledDone(TextField& field) {
  // This check compares the names and sets m_isModified_Name, so it has to come before the test.
  // It also stores the edited name in m_sectDict_GenralInfo through parseAllThings, from where
  // textFieldDidEndEditing may read it back.
  doCheckIsThereAnyModification();
  if (m_isModified_Name) {
    apply_Name();
    startTiming();
  }
  field.resignFirstResponder();
}

void IPCamSetting::textFieldDidBeginEditing(TextField&) {
  // Keeps the user from changing to another settings page in the middle of an edit.
  // textFieldDidEndEditing opens the bar again if nothing was modified.
  enablePageBar(false);
}

// Called before the field changes, so the resulting text is worked out here to keep m_modify_Name
// in step with typing. The checks are left to the end of the edit.
bool IPCamSetting::textFieldShouldChangeCharacters(TextField& field, TextRange range, const std::string& replacement) {
  std::string text = field.text();
  // Position and length are clamped to the text. For "cam" with position 5 and length 2 they
  // become 3 and 0, so the replacement is appended instead of std::string::replace throwing.
  const size_t at = std::min<size_t>(range.location, text.size());
  const size_t len = std::min<size_t>(range.length, text.size() - at);
  text.replace(at, len, replacement);
  m_modify_Name = text;
  return true;
}

// Holds the cursor in the field while the name is invalid, except when the page is being left or
// covered, where refusing would get in the way.
bool IPCamSetting::textFieldShouldEndEditing(TextField& field) {
  if (_delayAction) return true;
  return isValidName(field.text());
}

bool IPCamSetting::textFieldShouldReturn(TextField& field) {
  auto keep = self();
  if (!isValidName(field.text())) return false;
  // Return checks and sends, whatever the page went through before.
  UITextFiledDone(field);
  field.resignFirstResponder();
  return true;
}

void IPCamSetting::textFieldDidEndEditing(TextField& field) {
  auto keep = self();
  if (!m_isModified) enablePageBar(true);
  if (_delayAction) {
    // The value from the last rebuild replaces whatever was typed since. After Return that is
    // already the new name, as UITextFiledDone has rebuilt the sections, so a name that was sent
    // is not undone.
    m_modify_Name = platform::stringValue(m_sectDict_GenralInfo, "IPCAMSETVC_TITLE_ROW_RENAME");
    field.setText(m_modify_Name);
    return;
  }
  // A name already sent by Return is not sent twice.
  if (m_modify_Name == m_org_Name || isTiming()) return;
  UITextFiledDone(field);
}

// ---- photo -------------------------------------------------------------------------------------

void IPCamSetting::onImageTapped() {
  auto keep = self();
  const bool stored = hasStoredSnapshot();
  if (isPad()) {
    // A second tap on the photo closes the popover instead of opening another.
    if (_deviceImageOptionPopoverController && _deviceImageOptionPopoverController->isPopoverVisible()) {
      _deviceImageOptionPopoverController->dismissPopoverAnimated(true);
      return;
    }
    const Font font = Font::systemFont(16);
    // The popover is as wide as its widest label, cut to a whole number, plus 60, and 44 high for
    // each choice. A label of 143.7 points gives 203, with a height of 88 for two choices.
    double width = font.widthOfText(L("LABEL_TAKE_SNAPSHOT_AS_PHOTO"));
    if (stored) width = std::max(width, font.widthOfText(L("LABEL_RESET_PHOTO_TO_DEFAULT")));
    std::weak_ptr<ViewController> weak = weak_from_this();
    _deviceImageOptionVC = IPCamSetting_DeviceImageOptionsVC::initWithMac(deviceMac(), [weak](uint64_t option) {
      if (auto page = std::dynamic_pointer_cast<IPCamSetting>(weak.lock())) page->onDeviceImageOption(option);
    });
    if (_deviceImageOptionPopoverController) _deviceImageOptionPopoverController->dismissPopoverAnimated(false);
    _deviceImageOptionPopoverController = std::make_shared<PopoverController>(_deviceImageOptionVC);
    _deviceImageOptionPopoverController->setPopoverContentSize(
        Size{static_cast<double>(static_cast<int64_t>(width)) + 60, stored ? 88.0 : 44.0});
    // Row 0 of section 0 is the name row, because parseAllThings adds the general section first
    // and without a condition. If the cell is not at hand the popover is anchored to the whole
    // view.
    auto cell =
        std::dynamic_pointer_cast<UITableViewSnapshotCell>(m_table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    if (cell) {
      auto anchor = cell->contentView()->viewWithTag(kPhotoTag);
      View* in = anchor ? anchor.get() : cell->ivDevice.get();
      _deviceImageOptionPopoverController->presentPopoverFromRect(in->bounds(), in, 1u, true);
    } else {
      _deviceImageOptionPopoverController->presentPopoverFromRect(view()->bounds(), view().get(), 1u, true);
    }
    return;
  }
  // The order matters: alertViewClickedButtonAtIndex takes index 0 as the snapshot and index 1 as
  // the reset.
  std::vector<std::string> buttons{L("LABEL_TAKE_SNAPSHOT_AS_PHOTO")};
  if (stored) buttons.push_back(L("LABEL_RESET_PHOTO_TO_DEFAULT"));
  photoSheet_ = std::make_shared<ActionSheet>(L("ALERT_TITLE_CUSTOMIZE_DEVICE_PHOTO"), as<AlertViewDelegate>(),
                                              L("UI_BTN_CANCEL"), std::nullopt, buttons);
  photoSheet_->showInView(view().get());
}

void IPCamSetting::onDeviceImageOption(uint64_t option) {
  auto keep = self();
  if (option == IPCamSetting_DeviceImageOptionsVC::kOptionReset)
    resetPhotoToDefault();
  else if (option == IPCamSetting_DeviceImageOptionsVC::kOptionSnapshot)
    takeSnapshotAsPhoto();
  if (_deviceImageOptionPopoverController) _deviceImageOptionPopoverController->dismissPopoverAnimated(true);
}

void IPCamSetting::takeSnapshotAsPhoto() {
  // Set before the request, so that a snapshot delivered while the call is still running is
  // already recognised as the photo.
  _isChangingDeviceImage = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub && hub->camGetSnapshot(cameraType(), m_tessaraNO)) {
    showProgress();
  } else {
    // Refused: no snapshot will come, and a later one must not be taken for the photo (it is the
    // motion page's).
    _isChangingDeviceImage = false;
  }
}

// Removes the stored picture at once and not on apply, so the copy for a cancel has to be made
// first.
void IPCamSetting::resetPhotoToDefault() {
  keepPhotoForCancel();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->removeSnapshotInDiskByMac(deviceMac(), false);
  _currDeviceImageType = 0;
  // Going back to no photo is a change only if the page began with one. Starting at 0, taking a
  // snapshot and then resetting gives 0 again, and nothing is left to apply.
  _dicDataModified[kRowPhoto] = _originDeviceImageType != 0;
  reloadTable();
  doCheckIsThereAnyModification();
}

// Saves the stored picture as a temporary one before the first change. Later changes return early,
// since by then the stored picture is an interim one and would overwrite the one a cancel must
// restore. The last argument of the hub calls picks the temporary file when true and the stored
// one when false.
void IPCamSetting::keepPhotoForCancel() {
  if (photoKept_) return;
  photoKept_ = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const std::string mac = deviceMac();
  // Clears any temporary picture left from before. Otherwise, for a camera without a stored
  // picture, putPhotoBack would find that file and restore it.
  hub->removeSnapshotInDiskByMac(mac, true);
  // With no stored picture the kept state is "none": the temporary file stays absent.
  if (hub->isDeviceSnapshotInDisk(mac, false)) hub->saveSnapshot(std::nullopt, mac, true);
}

// Undoes the photo changes made since the last apply or cancel. A temporary picture becomes the
// stored one again; its absence means there was none at the start, so the stored one is removed.
void IPCamSetting::putPhotoBack() {
  if (!photoKept_) return;
  photoKept_ = false;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const std::string mac = deviceMac();
  if (hub->isDeviceSnapshotInDisk(mac, true)) {
    hub->saveSnapshot(std::nullopt, mac, false);
    hub->removeSnapshotInDiskByMac(mac, true);
  } else {
    hub->removeSnapshotInDiskByMac(mac, false);
  }
}

// Gives up the copy once the change is applied. The next change then makes a new copy, of the
// picture that has just been applied.
void IPCamSetting::dropKeptPhoto() {
  if (!photoKept_) return;
  photoKept_ = false;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->removeSnapshotInDiskByMac(deviceMac(), true);
}

// ---- switches, apply and cancel ----------------------------------------------------------------

void IPCamSetting::onSwitchToggled(Switch& sw) {
  auto keep = self();
  const int64_t code = sw.tag();
  const bool wasChanged = _dicDataModified.count(code) && _dicDataModified[code];
  _dicSwitchStatus[code] = sw.isOn();
  // Flipped and not simply set: a switch has two states, so a second toggle before anything is
  // applied returns to the first value and leaves nothing to send.
  _dicDataModified[code] = !wasChanged;
  if (code == kRowChime) {
    // The display goes up only for a request the hub took: a refused one gets no answer that
    // would take it down.
    auto hub = TessaraGlobalHandler::sharedInstance();
    if (hub && hub->camSetBootupMusic(m_tessaraNO, sw.isOn())) {
      showProgress();
      ++_chimeDisplays;
    }
    return;
  }
  doCheckIsThereAnyModification();
  applyAll();
}

// Sends whatever is marked as changed: first the name, then the photo and the switches. Some
// switches are requests to the camera, others are preferences kept through the hub. Afterwards the
// caches are emptied and the table is rebuilt.
void IPCamSetting::applyAll() {
  auto keep = self();
  auto hub = TessaraGlobalHandler::sharedInstance();
  bool nameSent = false;
  if (m_isModified_Name) {
    apply_Name();
    nameSent = true;
  }
  startTiming();
  bool anyChanged = false;
  // Counts through the codes, which relies on those from kRowPhoto to kRowPrivacy being
  // consecutive. A switch code outside that range would not be noticed here.
  for (int64_t code = kRowPhoto; code <= kRowPrivacy; ++code)
    if (_dicDataModified.count(code) && _dicDataModified[code]) anyChanged = true;
  if (anyChanged && hub) {
    const std::string mac = deviceMac();
    for (int64_t code :
         {kRowPhoto, kRowPanDirection, kRowPasswordValidation, kRowFullDuplex, kRowLED, kRowPrivacy, kRowIndicator}) {
      if (!(_dicDataModified.count(code) && _dicDataModified[code])) continue;
      const bool on = switchState(code);
      switch (code) {
        case kRowPhoto:
          // A new snapshot was already stored when it arrived, so only a reset needs work, making
          // sure the file is gone. After that the kept copy has no further use.
          if (_currDeviceImageType == 0) hub->removeSnapshotInDiskByMac(mac, false);
          dropKeptPhoto();
          break;
        case kRowPanDirection:
          hub->setPTDevicePanDirection(on);
          // Flips with each change sent, so after an even number of them it is back where it
          // began. onClickBackButton reads it to see whether the direction was really changed.
          _shouldSendReversePTGA = !_shouldSendReversePTGA;
          break;
        case kRowPasswordValidation:
          // On means that the password must be asked for, so the saved one is removed. Off saves
          // the record with the password the hub knows, or an empty one if it knows none, and does
          // nothing without a local record.
          if (on) {
            hub->removePasswordInLocation(1, mac);
          } else if (const auto* record = currentLocalRecord()) {
            hub->saveDevice(*record, hub->getDevicePasswordWithMac(mac).value_or(""), 1);
          }
          break;
        case kRowFullDuplex:
          hub->saveDeviceFullDuplexEnabled(mac, on);
          break;
        case kRowLED:
          hub->camSetLEDStatus(m_tessaraNO, on ? 1 : 0);
          // The table is rebuilt below, before the camera answers: it shows what was asked for.
          camSettingModifyData_.setLEDStatus(on);
          break;
        case kRowPrivacy:
          hub->camSetPrivacyModeWithKey(m_tessaraNO, on);
          camSettingModifyData_.privacy_status = on;
          break;
        case kRowIndicator:
          hub->saveDeviceUserDefaultKey(mac, "status_indicator", on);
          break;
        default:
          break;
      }
    }
    // Emptied only after the loop, which still reads both maps. parseAllThings then fetches the
    // states anew: hub preferences from the hub, LED and privacy from the working copy that was
    // updated above.
    _dicSwitchStatus.clear();
    _dicDataModified.clear();
    // The photo now stored becomes the new starting point, so it no longer counts as a change.
    _originDeviceImageType = _currDeviceImageType = storedPhotoKind();
    parseAllThings();
    reloadTable();
    enablePageBar(true);
    // Only a name needs the wait for the camera's confirmation. When switches alone were sent, the
    // timer started above has nothing to wait for.
    if (!nameSent) stopTiming();
  }
  // Clearing the states also dropped the chime's, which disables its switch until this request is
  // answered. The display is raised and counted only if the hub accepted the request.
  if (hub && hub->camGetBootupMusic(m_tessaraNO)) {
    showProgress();
    ++_chimeDisplays;
  }
}

void IPCamSetting::applyApplyClick(Control*) {
  applyAll();
}

// Undoes everything, then leaves the page on a phone. The tablet stays on it and opens the page
// bar.
void IPCamSetting::applyCancelClick(Control*) {
  auto keep = self();
  cancelAll();
  if (isPad()) {
    enablePageBar(true);
  } else if (auto nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  }
}

// Asks for confirmation before applying. The work is done in alertViewClickedButtonAtIndex when
// button 1 is chosen for this tag.
void IPCamSetting::virtual_applyApplyClick(Control*) {
  myUIString::sharedInstance()->errorAlert("", L("IPCAMSETTING_MSG_APPLY"), as<AlertViewDelegate>(), kTagApply);
}

void IPCamSetting::virtual_applyCancelClick(Control*) {
  myUIString::sharedInstance()->errorAlert("", L("IPCAMSETTING_MSG_CANCEL_APPLY"), as<AlertViewDelegate>(),
                                           kTagDiscard);
}

// Goes back to the reported state: name, working record, switch states, photo and flags. The
// rebuild comes last because it reads all of these.
void IPCamSetting::cancelAll() {
  cancelName_WithUI(false);
  if (camSettingData_.MD_isSetting || camSettingData_.SD_isSetting || camSettingModifyData_.EMAIL_isSetting ||
      camSettingModifyData_.recorder_isSetting || camSettingModifyData_.repeater_isSetting) {
    camSettingModifyData_ = camSettingData_;
    // The copied flags would otherwise mark groups in the working record as just received.
    camSettingModifyData_.setAllSettingFlagto(false);
  }
  // With no entries left, the rebuild below reads the switch states from their sources again.
  _dicSwitchStatus.clear();
  _dicDataModified.clear();
  // The picture the page started with comes back, not only its kind.
  putPhotoBack();
  _currDeviceImageType = _originDeviceImageType;
  _isChangingDeviceImage = false;
  setModifyFlags(false);
  parseAllThings();
  reloadTable();
}

// Brings the page in line with its pending changes: the bar is locked while there are some, and
// the sections and the table are rebuilt. It sends nothing.
void IPCamSetting::doCheckIsThereAnyModification() {
  m_isModified = checkAllModifiedSetting();
  enablePageBar(!m_isModified);
  if (m_table) {
    if (auto sel = m_table->indexPathForSelectedRow()) m_table->deselectRowAtIndexPath(*sel, true);
  }
  parseAllThings();
  reloadTable();
}

bool IPCamSetting::checkAllModifiedSetting() {
  // Evaluated ahead of the return, because a changed switch would cut the || short and leave
  // m_isModified_Name unset. The flag is only ever set here; a camera answer or a cancel clears
  // it.
  const bool nameChanged = check_Name();
  if (nameChanged) m_isModified_Name = true;
  return ifSwitchValueChanged() || nameChanged || _currDeviceImageType != _originDeviceImageType;
}

bool IPCamSetting::ifSwitchValueChanged() const {
  for (const auto& [code, changed] : _dicDataModified)
    if (changed) return true;
  return false;
}

// Decides whether the page goes on waiting for the camera. It covers the flags of all groups as
// well as switches and the photo, so a single one still pending keeps the wait going.
bool IPCamSetting::stillHaveModifiedSetting() const {
  return m_isModified_Name || m_isModified_Email || m_isModified_MD || m_isModified_SD ||
         m_isModified_ScheduleRecording || m_isModified_Repeater || m_isModified_TD || ifSwitchValueChanged() ||
         _currDeviceImageType != _originDeviceImageType;
}

void IPCamSetting::setModifyFlags(bool flag) {
  m_isModified = m_isModified_Name = m_isModified_Email = m_isModified_MD = m_isModified_SD =
      m_isModified_ScheduleRecording = m_isModified_Repeater = m_isModified_TD = flag;
}

// Clears the flag of one group when its answer arrives. m_isModified, the summary of them all, is
// left alone and is worked out again by doCheckIsThereAnyModification.
void IPCamSetting::CleanModifyFlag(int64_t code) {
  switch (code) {
    case kFlagName:
      m_isModified_Name = false;
      break;
    case kFlagEmail:
      m_isModified_Email = false;
      break;
    case kFlagMD:
      m_isModified_MD = false;
      break;
    case kFlagSD:
      m_isModified_SD = false;
      break;
    case kFlagRecorder:
      m_isModified_ScheduleRecording = false;
      break;
    case kFlagRepeater:
      m_isModified_Repeater = false;
      break;
    case kFlagTD:
      m_isModified_TD = false;
      break;
    default:
      break;
  }
}

// Starts the single wait for a confirmation. An earlier timer is stopped first, so two changes in
// a row give one full wait from the later one.
void IPCamSetting::startTiming() {
  stopTiming();
  // The count of hub display timeouts at the start of the wait. If it was 3 here and is 4 when
  // kEvConfigTimeout arrives, the user has already been told, and the page shows no second alert.
  _waitTimeouts = hubProgressTimeoutCount();
  std::weak_ptr<ViewController> weak = weak_from_this();
  m_timer = platform::Timer::scheduled(
      kConfirmWaitSeconds, false,
      [weak](platform::Timer&) {
        if (auto page = std::dynamic_pointer_cast<IPCamSetting>(weak.lock())) page->onTimesUp();
      },
      weak);
}

// Leaves _waitTimeouts as it is: the timeout branch of onCameraDidReceiveData stops the timer
// first and compares the count afterwards.
void IPCamSetting::stopTiming() {
  if (m_timer) m_timer->invalidate();
  m_timer.reset();
}

// No answer came in time. The bar is opened again, but the pending flags stay, so a late answer is
// still handled normally.
void IPCamSetting::onTimesUp() {
  stopTiming();
  enablePageBar(true);
}

void IPCamSetting::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = self();
  // The photo sheet reports through the same delegate as the alerts, so it is told apart by its
  // identity and handled before the tags are looked at.
  if (&alert == photoSheet_.get()) {
    photoSheet_.reset();
    if (index == alert.cancelButtonIndex()) return;
    if (index == 0)
      takeSnapshotAsPhoto();
    else if (index == 1)
      resetPhotoToDefault();
    return;
  }
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() == kTagApply && index == 1) applyApplyClick(nullptr);
  if (alert.tag() == kTagDiscard && index == 1) applyCancelClick(nullptr);
}

void IPCamSetting::alertViewDidDismissWithButtonIndex(AlertView&, int64_t) {
  m_alertShowing = false;
}

// Leaves the page by the phone's back button, unless the name shown was empty when its cell was
// last configured. The pan direction is reported to analytics on the way out.
void IPCamSetting::onClickBackButton() {
  auto keep = self();
  if (currentDeviceName_.empty()) return;
  myGoogleAnalyticsWrapper::sendEvent("Device_Setting", "Reverse_PT_Control", switchState(kRowPanDirection) ? "1" : "0",
                                      1);
  // True when the direction was changed an odd number of times and now stands at off, meaning that
  // the user went back to the default.
  if (_shouldSendReversePTGA && !switchState(kRowPanDirection))
    myGoogleAnalyticsWrapper::sendEvent("Device_Setting", "Change_Back_To_Default_Reverse_PT_Control_Setting",
                                        "Change_Back_To_Default_Reverse_PT_Control_Setting", 1);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Makes the pages known by name. It has to run before HubPages::make is asked for one of them, as
// the rows of this page open most of theirs that way. The factory makes a new page on each
// request, so no state passes from one camera to the next.
void registerCameraSettingsPages() {
  HubPages::registerPage("IPCamSetting", [] { return std::make_shared<IPCamSetting>(); });
  registerTimeZonePage();
  registerWirelessPages();
  registerRepeaterPages();
  registerEmailPage();
  registerTemperaturePages();
  registerSchedulePages();
  registerDetectionPages();
}
