/*
 * Shows a camera's Wi-Fi state and the networks around it, and sends the user's change on Apply.
 * When the page appears with no network chosen, it registers for the hub's answers and asks for
 * the state; that answer triggers a survey, whose answer fills the table. The choice is kept in
 * currentSelectIndex_, currentSelectAP_ and currentPassword_. wifi_origin_enable_ is what the
 * camera last reported and wifi_enable_ what the switch shows; their difference makes Back ask
 * first and decides whether success leads to a reminder page or to the device list.
 */
#include "IPCamSetting_WirelessTVC.h"

#include <algorithm>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/UIKit/CustomWiFiSettingTableViewCtrler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/TitleandSwitchCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/UIKit/WirelessListCell.h"
#include "Classes/Utility/DevicePasswordAlertView.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using platform::Value;

namespace {

using platform::L;

// Going through unsigned char matters because std::tolower is undefined for negative values, which
// bytes above 127 can be in a plain char.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string ssidOf(const Value& ap) {
  return platform::stringValue(ap, "ssid");
}

// A missing key reads as 0, the same as a stored 0. A network without "wirelessSecuType" is
// therefore treated as one that needs no password.
uint64_t codeOf(const Value& ap, const char* key) {
  return ap.is_object() && ap.contains(key) ? static_cast<uint64_t>(platform::intValue(ap[key])) : 0;
}

std::shared_ptr<TessaraGlobalHandler> hub() {
  return TessaraGlobalHandler::sharedInstance();
}

}  // namespace

// ---- the Wi-Fi page ----

IPCamSetting_WirelessTVC::IPCamSetting_WirelessTVC(int64_t mode)
    : TableViewController(TableViewStyle::Grouped, "IPCamSetting_WirelessTVC"), uiMode_(mode) {}

// May replace the mode given to the constructor. Arguments that are not an object are stored but
// change neither the mode nor the device.
void IPCamSetting_WirelessTVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  if (!arguments.is_object()) return;
  if (arguments.contains("mode")) {
    const Value& m = arguments["mode"];
    // The mode may come as a boolean or as a number; true becomes 1, and any value other than 0
    // selects the remote device list in loadDevice.
    uiMode_ = m.is_boolean() ? (m.get<bool>() ? 1 : 0) : platform::intValue(m);
  }
  // The first of these keys that holds an object wins. A key with another kind of value is passed
  // over and the next one is tried.
  for (const char* key : {"infoDict", "InfoDict", "tessaraDevice"})
    if (arguments.contains(key) && arguments[key].is_object()) {
      infoDict_ = arguments[key];
      break;
    }
}

bool IPCamSetting_WirelessTVC::hasFeature(const std::string& tag) const {
  return std::find(devFeature_.begin(), devFeature_.end(), tag) != devFeature_.end();
}

// Finds the key that the hub calls use, the MAC and the feature tags. A dictionary passed to the
// page takes precedence; otherwise the hub's current device is read, from the remote list for a
// nonzero mode and from the local list for mode 0.
void IPCamSetting_WirelessTVC::loadDevice() {
  auto h = hub();
  // This runs at every appearance, so without the clear the tags would pile up.
  devFeature_.clear();
  auto features = [this](const Value& list) {
    if (list.is_array())
      for (const auto& f : list)
        if (f.is_string()) devFeature_.push_back(f.get<std::string>());
  };
  if (infoDict_.is_object()) {
    devMac_ = platform::stringValue(infoDict_, "mac");
    const std::string number = platform::stringValue(infoDict_, "korvono");
    // Mode 0 prefers the MAC and falls back to the number; other modes use the number even when a
    // MAC is present. The next line fills an empty MAC from the key, so later calls have a value
    // for both whenever either was given.
    devKey_ = uiMode_ != 0 ? number : (devMac_.empty() ? number : devMac_);
    if (devMac_.empty()) devMac_ = devKey_;
    features(infoDict_.value("feature", Value()));
    return;
  }
  if (!h) return;
  if (uiMode_ != 0) {
    if (!h->remoteDevice() || !h->remoteDevice()->allDevicesArray()) return;
    const auto& list = h->remoteDevice()->allDevicesArray();
    const int32_t i = h->currRemoteDeviceIndex();
    // A negative index or one past the end leaves the key and MAC as they were.
    if (i < 0 || static_cast<size_t>(i) >= list->size()) return;
    // List entries can be of more than one type; std::get_if gives null for another type, and the
    // entry is then skipped.
    if (const auto* d = std::get_if<Value>(&(*list)[static_cast<size_t>(i)])) {
      devKey_ = platform::stringValue(*d, "korvono");
      devMac_ = platform::stringValue(*d, "mac");
      features(d->value("feature", Value()));
    }
    return;
  }
  if (!h->localDevice() || !h->localDevice()->allDevicesArray()) return;
  const auto& list = h->localDevice()->allDevicesArray();
  const int32_t i = h->currLocalDeviceIndex();
  if (i < 0 || static_cast<size_t>(i) >= list->size()) return;
  if (const auto* r = std::get_if<DeviceWCPInfo>(&(*list)[static_cast<size_t>(i)])) {
    // For a local device the MAC serves as the key too; without one both become empty, and
    // viewWillAppear then asks the hub for nothing.
    devKey_ = devMac_ = r->mac().value_or("");
    if (r->feature())
      for (const auto& f : *r->feature()) devFeature_.push_back(f);
  }
}

void IPCamSetting_WirelessTVC::viewDidLoad() {
  settingUI();
}

void IPCamSetting_WirelessTVC::settingUI() {
  setTitle(L("wifi_setting"));
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<IPCamSetting_WirelessTVC>(weak.lock()); };
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      this, [self](Control&) {
        if (auto s = self()) s->onClickBackButton();
      }));
  // Kept in a member because setRefreshEnabled turns it on and off with the Wi-Fi state.
  refreshItem_ = UIBarButtonItem_StyledButton::styledRefreshBarButtonItemWithTarget(this, [self](Control&) {
    if (auto s = self()) s->onClickRefreshButton();
  });
  navigationItem().setRightBarButtonItem(refreshItem_);
  // The panel sits in the navigation's view and may outlive the page.
  std::weak_ptr<bool> alive = alive_;
  bottomPanel_ = ControlPanel::initWithButtonTitle({L("UI_BTN_CANCEL"), L("UI_BTN_APPLY")},
                                                   [this, alive](const std::string& title) {
                                                     if (alive.lock()) onPanelClick(title);
                                                   });
  // Made once for the page; cellForRowAtIndexPath moves this same object into whichever cell shows
  // the switch row.
  switch_ = std::make_shared<Switch>();
  switch_->setOnTintColor(Color::rgba(0, 0.69, 0.816, 1));
  switch_->addTarget(
      this,
      [self](Control&) {
        if (auto s = self()) s->onSwitchChanged();
      },
      ValueChanged);
  wirelessDataArray_.clear();
  tableView()->setRowHeight(isPad() ? 66 : 44);
}

void IPCamSetting_WirelessTVC::setRefreshEnabled(bool on) {
  if (refreshItem_) refreshItem_->setEnabled(on);
}

// Safe to call before the view is loaded: it then does nothing, so tableView() is not touched
// early.
void IPCamSetting_WirelessTVC::reload() {
  if (isViewLoaded()) tableView()->reloadData();
}

void IPCamSetting_WirelessTVC::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  loadDevice();
  auto h = hub();
  // Registering comes before the request below, so that its answer has a receiver. Any nonzero
  // mode is passed as 2 and mode 0 as 1, the same mapping used when closing the connection.
  if (h && !devKey_.empty())
    h->camSetDelegate(uiMode_ != 0 ? 2 : 1, devKey_, std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
  // Back from the manual entry page: the typed network stays chosen, nothing is read again.
  if (currentSelectAP_) return;
  // Until the state answer arrives the page counts as off: one section, no networks and no
  // refresh.
  wifi_enable_ = false;
  currentSelectIndex_ = -1;
  // A survey of an earlier visit says nothing about now.
  wirelessDataArray_.clear();
  setRefreshEnabled(false);
  reload();
  if (h && !devKey_.empty()) h->camGetWirelessSetting(devKey_);
}

// The panel belongs to the navigation's view, so it would stay on top of the next page if it were
// not faded out here.
void IPCamSetting_WirelessTVC::viewWillDisappear(bool animated) {
  TableViewController::viewWillDisappear(animated);
  if (bottomPanel_) bottomPanel_->fadeOut();
}

unsigned IPCamSetting_WirelessTVC::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : (MaskPortrait | MaskPortraitUpsideDown);
}

void IPCamSetting_WirelessTVC::showPanel() {
  if (!bottomPanel_) return;
  if (auto nav = navigationController())
    bottomPanel_->fadeIn(nav->view());
  else if (isViewLoaded())
    bottomPanel_->fadeIn(view());
}

// ---- answers ----

void IPCamSetting_WirelessTVC::parseWifiInfo(const Value& others) {
  const Value status = others.is_object() ? others.value("WIRELESS_STATUS", Value::object()) : Value::object();
  wifi_ssid_ = platform::stringValue(status, "essid");
  // Both flags take the reported state, so nothing counts as changed after an answer. Any text
  // other than "on" reads as off.
  wifi_enable_ = wifi_origin_enable_ = platform::stringValue(status, "enable") == "on";
  reload();
  setRefreshEnabled(wifi_enable_);
  // The survey is requested after wifi_ssid_ is set, because parseWifiSSID needs that name to
  // leave out the joined network.
  if (wifi_enable_)
    if (auto h = hub()) h->camGetSiteSurveyList(devKey_);
}

void IPCamSetting_WirelessTVC::parseWifiSSID(const Value& others) {
  std::vector<Value> list;
  const Value survey = others.is_object() ? others.value("WIRELESS_AP_SURVEY", Value::object()) : Value::object();
  if (survey.is_object())
    for (const auto& [k, ap] : survey.items())
      if (ap.is_object()) list.push_back(ap);
  // Names that differ only in letter case sort together; equal names keep the camera's order.
  std::stable_sort(list.begin(), list.end(),
                   [](const Value& a, const Value& b) { return lower(ssidOf(a)) < lower(ssidOf(b)); });
  // The joined network is named in the footer instead of the list. The match is exact and removes
  // one entry: with "Home" joined, a survey of home, Cafe and Home sorts to Cafe, home, Home and
  // leaves Cafe and home.
  auto joined = std::find_if(list.begin(), list.end(), [&](const Value& ap) { return ssidOf(ap) == wifi_ssid_; });
  if (joined != list.end()) list.erase(joined);
  wirelessDataArray_ = std::move(list);
  reload();
}

void IPCamSetting_WirelessTVC::onCameraDidReceiveData(const CameraResponseData& data) {
  // Holds the page until this returns, in case something called from here releases the last other
  // reference.
  auto keep = shared_from_this();
  // Two forms of answer are accepted. If data holds a Value, the event number and its details are
  // read from inside it; otherwise data.event is used and the details are an empty object, which
  // parseWifiInfo reads without a status.
  const Value* d = std::any_cast<Value>(&data.data);
  const uint64_t event = d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value()))) : data.event;
  const Value others = d ? d->value("Others", Value::object()) : Value::object();
  switch (event) {
    case kEvState:
      parseWifiInfo(others);
      break;
    case kEvSurvey:
      parseWifiSSID(others);
      break;
    case kEvSetDone: {
      std::weak_ptr<ViewController> weak = weak_from_this();
      // Posted to the main loop so that the handler, which may close the connection and leave the
      // page, does not run inside the hub's delivery. If the page is gone by then, nothing
      // happens.
      platform::RunLoop::main().post([weak] {
        if (auto s = std::static_pointer_cast<IPCamSetting_WirelessTVC>(weak.lock()))
          s->eventWirelessSettingDoneHandler();
      });
      break;
    }
    case kEvSetFailed:
      // The camera refused the change: said at once (the hub has closed its display), the choice
      // stays so the user can apply again.
      myUIString::sharedInstance()->errorAlert(L("failed_title"), L("apply_failed"), {}, kTagNotice);
      break;
    default:
      break;
  }
}

// Success ends in one of two ways. If Wi-Fi was switched on or off, a reminder about the cable
// follows and the connection stays open until its Done button closes it. If only the network
// changed, the connection is closed here and the user returns to the device list.
void IPCamSetting_WirelessTVC::eventWirelessSettingDoneHandler() {
  auto keep = shared_from_this();
  auto h = hub();
  if (h) h->setDeviceIsProgressing(1, true, devKey_, devMac_, Value());
  isListRefreshPending = true;
  auto nav = navigationController();
  if (wifi_origin_enable_ != wifi_enable_) {
    // Type 0 means Wi-Fi was on and is now off, type 1 the reverse. This relies on
    // wifi_origin_enable_ still holding the state from before the change.
    auto remind = IPCamSetting_EthernetRemind::initWithEthernetRemindType(wifi_origin_enable_ ? 0 : 1, uiMode_, devKey_);
    if (nav) nav->pushViewController(remind, true);
    return;
  }
  if (h) h->camClose(uiMode_ != 0 ? 2 : 1, devKey_, true);
  popToDeviceListView();
}

void IPCamSetting_WirelessTVC::popToDeviceListView() {
  popAfterWirelessChange(*this);
}

// ---- user actions ----

void IPCamSetting_WirelessTVC::clearChoice() {
  // An index of -1 makes the footer name the joined network again. Dropping currentSelectAP_ also
  // lets viewWillAppear read the state afresh and lets Back leave without a question, provided the
  // switch is unchanged.
  currentSelectIndex_ = -1;
  currentPassword_.reset();
  currentSelectAP_.reset();
  reload();
}

// currentSelectAP_ must be set first, since the message names it; without it no alert appears. The
// answer arrives later in onPasswordAnswer, if the page still exists.
void IPCamSetting_WirelessTVC::showPasswordAlert() {
  if (!currentSelectAP_) return;
  const std::string message = L("wifi_network") + " : " + ssidOf(*currentSelectAP_) + "\n" + L("wifi_password");
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Shown by the window's root (on tablets the page's navigation sits inside the split view).
  std::shared_ptr<ViewController> over = navigationController();
  // The window's root is preferred, then the navigation, then the page itself, so there is a
  // controller to present from in each case.
  if (auto win = isViewLoaded() ? view()->window() : nullptr)
    if (auto root = win->rootViewController()) over = root;
  if (!over) over = shared_from_this();
  auto alert = DevicePasswordAlertView::create(
      L("enter_password"), message, over, [weak](bool done, std::optional<std::string> password) {
        if (auto s = std::static_pointer_cast<IPCamSetting_WirelessTVC>(weak.lock())) s->onPasswordAnswer(done, password);
      });
  alert->show();
}

void IPCamSetting_WirelessTVC::onPasswordAnswer(bool done, const std::optional<std::string>& password) {
  auto keep = shared_from_this();
  if (!done) {
    clearChoice();
    return;
  }
  // An empty password is refused and drops the choice just as Cancel does, so the row has to be
  // tapped again to retry.
  if (password.value_or("").empty()) {
    myUIString::sharedInstance()->errorAlert("", L("ERR_MSG_PASSWD_REQUIRED"), {}, kTagNotice);
    clearChoice();
    return;
  }
  currentPassword_ = *password;
  showPanel();
  reload();
}

void IPCamSetting_WirelessTVC::onManualNetwork(const Value& apInfo, const std::string& password) {
  currentSelectAP_ = apInfo;
  currentPassword_ = password;
  // This is the index of the manual entry row: with 5 networks listed it is 5. No listed network
  // matches it, so none gets a check mark, and as it is not -1 the footer shows the typed name.
  currentSelectIndex_ = static_cast<int64_t>(wirelessDataArray_.size());
  reload();
  showPanel();
}

void IPCamSetting_WirelessTVC::onSwitchChanged() {
  auto keep = shared_from_this();
  // The page flips its own flag rather than reading the control, and the cell then sets the
  // control from the flag.
  wifi_enable_ = !wifi_enable_;
  setRefreshEnabled(wifi_enable_);
  if (wifi_enable_) {
    // Switching on offers no Apply yet, because a network has to be chosen first; the survey
    // supplies the list.
    if (bottomPanel_) bottomPanel_->fadeOut();
    if (auto h = hub()) h->camGetSiteSurveyList(devKey_);
    reload();
    return;
  }
  reload();
  // Switching off applies only what the camera has on.
  if (wifi_origin_enable_)
    showPanel();
  else if (bottomPanel_)
    bottomPanel_->fadeOut();
}

// The rows stay as they are until the survey answer replaces them in parseWifiSSID.
void IPCamSetting_WirelessTVC::onClickRefreshButton() {
  if (auto h = hub()) h->camGetSiteSurveyList(devKey_);
}

void IPCamSetting_WirelessTVC::onPanelClick(const std::string& title) {
  auto keep = shared_from_this();
  if (bottomPanel_) bottomPanel_->fadeOut();
  // Buttons are told apart by their localized title, so this key must match the one used to build
  // the panel in settingUI; any other title is handled as Cancel.
  if (title == L("UI_BTN_APPLY")) {
    if (auto h = hub())
      h->camSetWirelessSetting(devKey_, wifi_enable_, currentSelectAP_.value_or(Value()), currentPassword_.value_or(""));
    return;
  }
  // Cancel drops the choice and puts the switch back to what the camera reported.
  currentSelectIndex_ = -1;
  currentPassword_.reset();
  currentSelectAP_.reset();
  wifi_enable_ = wifi_origin_enable_;
  setRefreshEnabled(wifi_enable_);
  reload();
}

void IPCamSetting_WirelessTVC::onClickBackButton() {
  auto keep = shared_from_this();
  // A change is pending if the switch differs from the camera's state, or if Wi-Fi is on in both
  // and a network is chosen. With Wi-Fi off in both, a chosen network does not count.
  const bool pending = wifi_origin_enable_ != wifi_enable_ || (wifi_origin_enable_ && wifi_enable_ && currentSelectAP_);
  if (pending) {
    myUIString::sharedInstance()->errorAlert("", L("IPCAMSETTING_MSG_CANCEL_APPLY"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagDiscard);
    return;
  }
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void IPCamSetting_WirelessTVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = shared_from_this();
  myUIString::sharedInstance()->reSetAlert();
  // The tag matters because the page raises other alerts as well; only button 1 of the discard
  // question leaves the page.
  if (alert.tag() == kTagDiscard && index == 1)
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- table ----

std::string IPCamSetting_WirelessTVC::assignedFooter() const {
  // Names the joined network while nothing is chosen and the chosen one afterwards, before it has
  // been applied.
  std::string ssid;
  if (currentSelectIndex_ == -1)
    ssid = wifi_ssid_;
  else if (currentSelectAP_)
    ssid = ssidOf(*currentSelectAP_);
  return L("assigned_wifi") + ":" + ssid;
}

int64_t IPCamSetting_WirelessTVC::numberOfSectionsInTableView(TableView&) {
  // The network section exists only while the switch is on, so a change of wifi_enable_ needs a
  // reload to show.
  return wifi_enable_ ? 2 : 1;
}

int64_t IPCamSetting_WirelessTVC::numberOfRowsInSection(TableView&, int64_t section) {
  // The switch row appears for devices tagged Ethernet or PLC. For others the section has no rows
  // but keeps its header and footer.
  if (section == 0) return hasFeature("Ethernet") || hasFeature("PLC") ? 1 : 0;
  // The extra row is the manual entry, which comes last and is there even when the survey found
  // nothing.
  return static_cast<int64_t>(wirelessDataArray_.size()) + 1;
}

std::optional<std::string> IPCamSetting_WirelessTVC::titleForHeaderInSection(TableView&, int64_t section) {
  return section == 0 ? L("wifi_setting") : L("details") + ":";
}

std::optional<std::string> IPCamSetting_WirelessTVC::titleForFooterInSection(TableView&, int64_t section) {
  if (section == 0 && wifi_enable_) return assignedFooter();
  return std::string();
}

double IPCamSetting_WirelessTVC::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // Hides the switch row by giving it no height: a device tagged PLC and WIFIAP but not Ethernet
  // has the row according to numberOfRowsInSection, yet it does not show.
  if (ip.section == 0 && hasFeature("WIFIAP") && !hasFeature("Ethernet")) return 0;
  return isPad() ? 66 : 44;
}

std::shared_ptr<TableViewCell> IPCamSetting_WirelessTVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.section == 0) {
    // A reused cell is tried first, then the layout, and last a plain cell, so the table gets a
    // cell even if the layout cannot be loaded.
    auto cell = std::dynamic_pointer_cast<TitleandSwitchCell>(tv.dequeueReusableCellWithIdentifier("TitleandSwitchCell"));
    if (!cell) cell = TitleandSwitchCell::loadFromLayout(isPad() ? "TitleandSwitchCell_iPad" : "TitleandSwitchCell");
    if (!cell) return std::make_shared<PaddingTableViewCell>();
    cell->title->setText(L("wifi_setting_switch"));
    // The page's own switch, so its state and handler survive reloads.
    if (cell->switchBtn && cell->switchBtn != switch_) {
      cell->switchBtn->removeFromSuperview();
      cell->switchBtn = switch_;
    }
    // At the right edge of the row as the table is wide now (the layout's cell is of a fixed width).
    const double width = tv.bounds().width(), height = isPad() ? 66 : 44;
    cell->setFrame(Rect{0, 0, width, height});
    // The switch is 51 by 31, so starting 66 from the right edge leaves 15 free. It is centred
    // vertically: y is 6.5 in a row of 44 and 17.5 in a row of 66.
    switch_->setFrame(Rect{width - 66, (height - 31) / 2, 51, 31});
    switch_->setAutoresizingMask(FlexibleLeftMargin);
    switch_->removeFromSuperview();
    cell->contentView()->addSubview(switch_);
    // Set from the flag at each pass, so a reload after Cancel moves the switch back.
    switch_->setOn(wifi_enable_);
    // Tablets: the title 10 points further right, in line with the network rows' names.
    if (isPad() && cell->title) {
      Rect f = cell->title->frame();
      cell->title->setFrame(Rect{f.x() + 10, f.y(), f.width() - 10, f.height()});
    }
    return cell;
  }
  const auto row = static_cast<size_t>(ip.row);
  if (row < wirelessDataArray_.size()) {
    auto cell = std::dynamic_pointer_cast<WirelessListCell>(tv.dequeueReusableCellWithIdentifier("WirelessListCell"));
    if (!cell) cell = WirelessListCell::loadFromLayout(isPad() ? "WirelessListCell_iPad" : "WirelessListCell");
    if (!cell) return std::make_shared<PaddingTableViewCell>();
    const Value& ap = wirelessDataArray_[row];
    // The mark follows the row index, so currentSelectIndex_ has to be the position in
    // wirelessDataArray_.
    cell->showCheckMark(ip.row == currentSelectIndex_);
    const std::string ssid = ssidOf(ap);
    cell->ssidLabel->setText(ssid.empty() ? L("No_SSID") : ssid);
    cell->setSingleStrength(codeOf(ap, "wirelessSignal"));
    cell->needPasswordImageView->setHidden(codeOf(ap, "wirelessSecuType") == 0);
    return cell;
  }
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "ManualCell");
  cell->setPadding(0);
  cell->textLabel()->setText(L("add_wifi"));
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  return cell;
}

void IPCamSetting_WirelessTVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto keep = shared_from_this();
  tv.deselectRowAtIndexPath(ip, true);
  // The switch row does nothing when tapped; the switch itself handles the change.
  if (ip.section != 1) return;
  const auto row = static_cast<size_t>(ip.row);
  if (row < wirelessDataArray_.size()) {
    currentSelectIndex_ = ip.row;
    reload();
    currentSelectAP_ = wirelessDataArray_[row];
    // currentSelectAP_ has to be set by now, because showPasswordAlert returns at once without it.
    // An open network, with type 0, skips the password and goes straight to the Apply panel.
    if (codeOf(*currentSelectAP_, "wirelessSecuType") != 0)
      showPasswordAlert();
    else
      showPanel();
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The manual page reports back through onManualNetwork. The network set there makes
  // viewWillAppear keep the choice instead of starting over.
  auto manual = CustomWiFiSettingTableViewCtrler::initWithDoneHandler([weak](const Value& ap, const std::string& pw) {
    if (auto s = std::static_pointer_cast<IPCamSetting_WirelessTVC>(weak.lock())) s->onManualNetwork(ap, pw);
  });
  if (auto nav = navigationController()) nav->pushViewController(manual, true);
}

// ---- reminders ----

void popAfterWirelessChange(ViewController& page) {
  // Shared by the Wi-Fi page and the cable reminder. The navigation is fetched before popping,
  // because the page may have left it afterwards. Tablets also clear the list's selection and ask
  // for a new device list, while phones just go back down the stack.
  auto nav = page.navigationController();
  auto h = hub();
  if (isPad()) {
    if (nav) nav->popToRootViewControllerAnimated(true);
    if (h && h->mainRootController()) {
      auto master = h->mainRootController()->splitViewController()->master();
      std::shared_ptr<ViewController> top = master;
      // The master side may be a navigation or the list page itself, so its top page is taken when
      // there is one; clearing is skipped if that page is not a DeviceListPage.
      if (auto masterNav = std::dynamic_pointer_cast<NavigationController>(master)) top = masterNav->topViewController();
      if (auto list = std::dynamic_pointer_cast<DeviceListPage>(top)) list->clearSelection();
    }
    if (h) h->refreshDeviceListWithDelegate({});
    return;
  }
  if (nav) UINavigationController_Extend::popToViewControllerAtIndex(*nav, 1, true);
}

void IPCamSetting_WirelessRemind::viewDidLoad() {
  SetupViewController::viewDidLoad();
  setTitle(L("wifi_setting"));
  imageName = "mobile_cam_same_wifi_img";
  arDescription = {L("wifi_setting_reminding")};
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = std::static_pointer_cast<IPCamSetting_WirelessRemind>(weak.lock())) s->clickBackButton();
      }));
}

void IPCamSetting_WirelessRemind::clickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

IPCamSetting_EthernetRemind::IPCamSetting_EthernetRemind(uint64_t type, int64_t mode, std::string tessaraNo)
    : SetupViewController("", "", std::nullopt), type_(type), uiMode_(mode), tessaraNo_(std::move(tessaraNo)) {}

void IPCamSetting_EthernetRemind::viewDidLoad() {
  SetupViewController::viewDidLoad();
  setTitle(L("wifi_setting"));
  // Matches the types passed by eventWirelessSettingDoneHandler: 0 after Wi-Fi was switched off
  // asks for the cable to be plugged in, 1 after it was switched on asks for it to be unplugged.
  // Any other type shows no picture and an empty text.
  if (type_ == 0) {
    imageName = "plug_ethernet_cable_img";
    arDescription = {L("disable_wifi_description")};
  } else if (type_ == 1) {
    imageName = "unplug_ethernet_cable_img";
    arDescription = {L("enable_wifi_description")};
  } else {
    imageName = "";
    arDescription = {""};
  }
  // Back is hidden so that the user leaves through Done, which closes the connection the Wi-Fi
  // page left open.
  navigationItem().setHidesBackButton(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setRightBarButtonItem(
      UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(L("done"), this, [weak](Control&) {
        if (auto s = std::static_pointer_cast<IPCamSetting_EthernetRemind>(weak.lock())) s->clickDoneButton();
      }));
}

void IPCamSetting_EthernetRemind::clickDoneButton() {
  auto keep = shared_from_this();
  // tessaraNo_ is the Wi-Fi page's devKey_, and the mode is mapped as it is there, so this closes
  // the same connection.
  if (auto h = hub()) h->camClose(uiMode_ != 0 ? 2 : 1, tessaraNo_, true);
  popToDeviceListView();
}

void IPCamSetting_EthernetRemind::popToDeviceListView() {
  popAfterWirelessChange(*this);
}

// Each factory makes a new page per call. The Wi-Fi page starts in mode 0 until setPageArguments
// gives another; the cable reminder is not registered, as it is created directly with its type,
// mode and key.
void registerWirelessPages() {
  HubPages::registerPage("IPCamSetting_WirelessTVC", [] { return std::make_shared<IPCamSetting_WirelessTVC>(0); });
  HubPages::registerPage("IPCamSetting_WirelessRemind", [] { return std::make_shared<IPCamSetting_WirelessRemind>(); });
}
