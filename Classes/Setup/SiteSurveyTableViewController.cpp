/*
 * Lists the Wi-Fi networks a device can see, takes a pick and its key, and sends both to the
 * device. The device is reached either through the hub by its MAC or over Bluetooth LE; both ways
 * fill networks_, and a pick sets currenttsiAPInfo_ and then currentAPPassword_, which must both
 * stand before sending. Scans, answers and alerts come back through delegate calls, and
 * joinFollowing_ follows the device into the network until the password page opens. scanLevels_
 * counts the levels of the hub's shared progress display that this page opened, so leaving closes
 * no others.
 */
#include "SiteSurveyTableViewController.h"

#include <algorithm>
#include <cctype>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/UIKit/CustomWiFiSettingTableViewCtrler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/UIKit/WirelessListCell.h"
#include "Classes/Utility/DevicePasswordAlertView.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {

constexpr uint64_t kEvSurvey = 1310;
using setupwizard::kBLEErrorAuthentication;
using setupwizard::kBLEErrorDisconnected;

// Reads a code as a number that is not negative: a missing key, an entry that is no object and a
// value such as -1 all give 0. For the security code, 0 is treated as an open network by the
// callers.
uint64_t codeOf(const Value& ap, const char* key) {
  if (!ap.is_object() || !ap.contains(key)) return 0;
  const int64_t v = platform::intValue(ap[key]);
  return v < 0 ? 0 : static_cast<uint64_t>(v);
}

// Bytes pass through unsigned char because tolower is undefined for negative values, which the
// non-ASCII bytes of a network name would be where char is signed.
std::string lowercaseSsid(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The table must stay a direct subview of the returned view, because loadView searches one level
// deep for it.
std::shared_ptr<View> siteSurveyPageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Plain);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setTestId("site-survey-table");
  v->addSubview(table);
  return v;
}

// The list's refresh button (in the phone's header, in the tablet's first row) scans again.
void wireRefresh(Button& refresh, const std::shared_ptr<SiteSurveyTableViewController>& page) {
  refresh.setTestId("site-survey-refresh");
  // The button is held by the page's own views, so it holds the page weakly; a strong capture
  // would keep both alive for good.
  std::weak_ptr<SiteSurveyTableViewController> weak = page;
  refresh.addTarget(
      page.get(),
      [weak](Control&) {
        if (auto s = weak.lock()) s->reScanBarbuttonClick();
      },
      TouchUpInside);
}

}  // namespace

// The base class only gets the layout's name here; the layout itself is looked up in loadView, so
// registering it in the body is early enough.
SiteSurveyTableViewController::SiteSurveyTableViewController() : ViewController(Layouts::nameForIdiom(kLayoutName)) {
  registerLayouts();
}

// Runs for each page made, so names already registered are left alone. The phone and tablet names
// share one builder; the differences between the two are made in the table methods.
void SiteSurveyTableViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return siteSurveyPageView(); });
  WirelessListCell::registerLayouts();
}

// Needs the page to be owned by a shared_ptr already, so it cannot be used in the constructor.
// That is why the factories attach delegates after make_shared.
std::shared_ptr<SiteSurveyTableViewController> SiteSurveyTableViewController::self() {
  return std::static_pointer_cast<SiteSurveyTableViewController>(shared_from_this());
}

std::shared_ptr<SiteSurveyTableViewController> SiteSurveyTableViewController::initDeviceWcpinfo(
    const DeviceWCPInfo& info) {
  auto page = std::make_shared<SiteSurveyTableViewController>();
  // A record without a MAC is not kept, since the camera is addressed by it; the page then has no
  // device and its refresh does nothing.
  if (info.mac() && !info.mac()->empty()) page->currentDeviceWCPInfo_ = info;
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && h->isInSetupFlow())
    myDebug::logMessage("23", myDebug::kLogTypePage);
  return page;
}

// With a device the page talks to it at once. Without one it searches for kSearchSeconds, and
// scanTimeout then chooses among the devices found. isSetOPMode_ records which case applies: true
// means the device is taken as unlocked already, false means a locked device is first unlocked
// with its PIN.
std::shared_ptr<SiteSurveyTableViewController> SiteSurveyTableViewController::initDeviceBLEinfo(
    std::shared_ptr<TessaraBLEDevice> device) {
  auto page = std::make_shared<SiteSurveyTableViewController>();
  auto manager = DeviceBLEManager::sharedManager();
  manager->setDelegate(std::weak_ptr<DeviceBLEManagerDelegate>(page));
  if (device) {
    page->currentDeviceBLEInfo_ = std::move(device);
    page->currentDeviceBLEInfo_->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(page));
    page->isSetOPMode_ = true;
  } else {
    manager->scanUnregisteredDevices();
    page->searchTimer_ = setupwizard::afterDelay(kSearchSeconds, page, &SiteSurveyTableViewController::scanTimeout);
    // This level stays open through the search, the connection and the questions to the device,
    // until the network list or a failure closes it.
    page->openScanLevel();
    page->isSetOPMode_ = false;
  }
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && h->isInSetupFlow())
    myDebug::logMessage("23", myDebug::kLogTypePage);
  return page;
}

// A Bluetooth LE device takes precedence: with one set, the answer is no even when a record with a
// MAC is present too.
bool SiteSurveyTableViewController::isCameraRoad() const {
  return !currentDeviceBLEInfo_ && currentDeviceWCPInfo_ && currentDeviceWCPInfo_->mac() &&
         !currentDeviceWCPInfo_->mac()->empty();
}

void SiteSurveyTableViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  // If the layout yields no view, the same page is built directly.
  if (!v) v = siteSurveyPageView();
  setView(v);
  // tableView_ stays null when no table is among the direct subviews, so its users check it first.
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

unsigned SiteSurveyTableViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

void SiteSurveyTableViewController::viewDidLoad() {
  setTitle(localizedString("wifi_setting"));
  currentChoseAPindex_ = -1;
  std::weak_ptr<SiteSurveyTableViewController> weak = self();
  auto& item = navigationItem();
  auto next = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(localizedString("next"), this,
                                                                               [weak](Control&) {
                                                                                 if (auto s = weak.lock())
                                                                                   s->onClickNextButton();
                                                                               });
  // Next stays off until a pick has its key, or needs none.
  next->setEnabled(false);
  item.setRightBarButtonItem(next);
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->backbarbuttonClick();
  }));
  networks_.clear();
  if (currentDeviceWCPInfo_ && !currentDeviceBLEInfo_) {
    // The camera is made known to the hub and the page becomes its delegate before the first scan
    // at the end of this method, so the answer has somewhere to go.
    TessaraGlobalHandler::sharedInstance()->camAddLiveViewInfo(*currentDeviceWCPInfo_);
    registerAsCameraDelegate();
  }
  fPadding_ = isPad() ? 192 : 13;
  const double width = view()->bounds().width() - 2 * fPadding_ - (isPad() ? 0 : 30);
  // Measured once and reused for the phone's header and the tablet's first row. On a phone 320
  // points wide the text is measured at 320 - 26 - 30 = 264 points, on a tablet 1024 wide at 1024
  // - 384 = 640.
  labelDecHeight_ = UILabel_AutoHeight::heightForFont(Font::systemFont(14), static_cast<float>(width),
                                                      localizedString("site_survey_description"));
  if (tableView_) {
    tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self()));
    tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self()));
    tableView_->setBounces(false);
    tableView_->setBackgroundColor(Color::clear());
  }
  // Built once and handed out by viewForFooterInSection while the list is empty.
  noWifiView_ = std::make_shared<View>(Rect{0, 0, view()->bounds().width(), 120});
  noWifiView_->setBackgroundColor(Color::clear());
  noWifiView_->setAutoresizingMask(FlexibleWidth);
  noWifiPromptLabel_ = std::make_shared<Label>(Rect{fPadding_, 20, view()->bounds().width() - 2 * fPadding_, 60});
  noWifiPromptLabel_->setText(localizedString("SITESURVEY_NO_WIFI"));
  noWifiPromptLabel_->setNumberOfLines(0);
  noWifiPromptLabel_->setTextAlignment(TextAlignment::Center);
  noWifiPromptLabel_->setTextColor(Color::rgba(0.4, 0.4, 0.4));
  noWifiPromptLabel_->setFont(Font::systemFont(15));
  noWifiPromptLabel_->setBackgroundColor(Color::clear());
  noWifiPromptLabel_->setAutoresizingMask(FlexibleWidth);
  noWifiView_->addSubview(noWifiPromptLabel_);
  // The first scan is the same action as the refresh button. While a search for the device is
  // still running it does nothing, as there is no device to ask.
  reScanBarbuttonClick();
  reload();
}

void SiteSurveyTableViewController::registerAsCameraDelegate() {
  if (!currentDeviceWCPInfo_ || !currentDeviceWCPInfo_->mac()) return;
  TessaraGlobalHandler::sharedInstance()->camSetDelegate(1, *currentDeviceWCPInfo_->mac(),
                                                         std::weak_ptr<CameraDelegate>(self()));
}

void SiteSurveyTableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  auto h = TessaraGlobalHandler::sharedInstance();
  if (appeared_) {
    // Back from a page that took the device's delegates (the manual entry): take them again, or
    // the device's answers would go to a page that is gone.
    if (currentDeviceBLEInfo_) {
      currentDeviceBLEInfo_->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(self()));
      DeviceBLEManager::sharedManager()->setDelegate(std::weak_ptr<DeviceBLEManagerDelegate>(self()));
      // connectedMobileSSID_ still holds the earlier reading here; it is renewed further down. The
      // new link leads through the same questions as the first one, ending in a new list, which
      // closes the level opened here.
      if (connectedMobileSSID_ && !currentDeviceBLEInfo_->isConnected()) {
        DeviceBLEManager::sharedManager()->connectDevice(currentDeviceBLEInfo_);
        openScanLevel();
      }
    } else if (isCameraRoad()) {
      registerAsCameraDelegate();
    }
  }
  // Set after the check above, so the first appearance skips it: the factory or viewDidLoad has
  // just attached the delegates.
  appeared_ = true;
  connectedMobileSSID_ = NetworkUtility::getConnectedSSID();
  if (h && h->isInSetupFlow()) myDebug::logMessage("14", myDebug::kLogTypePage);
}

void SiteSurveyTableViewController::reload() {
  if (tableView_) tableView_->reloadData();
}

void SiteSurveyTableViewController::setNextEnabled(bool on) {
  if (auto next = navigationItem().rightBarButtonItem()) next->setEnabled(on);
}

// Shows the list as given, without sorting it or clearing a pick, unlike the answers from a
// device.
void SiteSurveyTableViewController::showNetworks(std::vector<Network> networks) {
  networks_ = std::move(networks);
  reload();
}

// Goes straight to the key prompt, skipping the comparison with the phone's own network that pick
// makes. A row outside the list is ignored.
void SiteSurveyTableViewController::showKeyPromptForRow(int64_t row) {
  if (row < 0 || static_cast<size_t>(row) >= networks_.size()) return;
  currenttsiAPInfo_ = networks_[static_cast<size_t>(row)].ap;
  currentChoseAPindex_ = row;
  reload();
  showPasswordAlert();
}

// ---- scanning ----

void SiteSurveyTableViewController::reScanBarbuttonClick() {
  auto h = TessaraGlobalHandler::sharedInstance();
  if (isCameraRoad()) {
    // The hub shows its display for the camera's list when it takes the request, and closes it at
    // the answer: the page holds that level meanwhile.
    const int32_t before = h->iProgressHUDStackCount();
    h->camGetSiteSurveyList(*currentDeviceWCPInfo_->mac());
    // The level is counted only if the hub's stack really grew: from 0 to 1 adds one here, while
    // an unchanged count means there is no level of this page to close later.
    if (h->iProgressHUDStackCount() > before) ++scanLevels_;
    return;
  }
  if (!currentDeviceBLEInfo_) return;
  // A connected device is asked for its list at once. Otherwise connecting comes first, and the
  // list follows after the device's mode and information have been read.
  if (currentDeviceBLEInfo_->isConnected())
    currentDeviceBLEInfo_->getApList(true);
  else
    DeviceBLEManager::sharedManager()->connectDevice(currentDeviceBLEInfo_);
  openScanLevel();
}

// Counts a level only when the hub's stack grew, so scanLevels_ does not claim one that was not
// opened.
void SiteSurveyTableViewController::openScanLevel() {
  auto h = TessaraGlobalHandler::sharedInstance();
  if (!h) return;
  const int32_t before = h->iProgressHUDStackCount();
  h->showProgressHUD(true, 1, std::nullopt, nullptr);
  if (h->iProgressHUDStackCount() > before) ++scanLevels_;
}

void SiteSurveyTableViewController::closeScanLevel() {
  // The count stops at 0, so a list arriving after dropProgress cannot make it negative.
  if (scanLevels_ > 0) --scanLevels_;
  if (auto h = TessaraGlobalHandler::sharedInstance()) h->showProgressHUD(false, 1, std::nullopt, nullptr);
}

// Closes the whole display, including the level setWifitoDev opens for the joining, which
// scanLevels_ does not count. The page's count must go to 0 with it.
void SiteSurveyTableViewController::dropProgress() {
  scanLevels_ = 0;
  if (auto h = TessaraGlobalHandler::sharedInstance()) h->forceCloseProgressHUD();
}

// Used when the page goes back. If it counts 2 levels but the hub has just 1 open, one is closed;
// if the hub has none, nothing is.
void SiteSurveyTableViewController::closeOwnScanLevels() {
  auto h = TessaraGlobalHandler::sharedInstance();
  // A display closed as a whole (a time-out, another page) took the page's levels with it.
  int32_t open = h ? std::min(scanLevels_, h->iProgressHUDStackCount()) : 0;
  scanLevels_ = 0;
  for (; open > 0; --open) h->showProgressHUD(false, 1, std::nullopt, nullptr);
}

// Ends the search for a device. A match must contain the model in its name and be named exactly as
// the device in setup; with no name remembered, none matches. If several match, the last one is
// taken.
void SiteSurveyTableViewController::scanTimeout() {
  searchTimer_.reset();
  auto h = TessaraGlobalHandler::sharedInstance();
  auto manager = DeviceBLEManager::sharedManager();
  const std::string model = h->currentSetupDevModel().value_or("");
  const std::string wanted = h->currentSetupDevSSID().value_or("");
  std::shared_ptr<TessaraBLEDevice> found;
  // The devices are read before the scan is stopped, so the choice does not depend on what
  // stopping does to the manager's list.
  auto devices = manager->discoveredDevices();
  manager->stopScan();
  for (const auto& d : devices)
    if (d->name().find(model) != std::string::npos && !wanted.empty() && d->name() == wanted) found = d;
  if (!found) {
    dropProgress();
    // The answer comes back under kTagNotFound, where the user either goes back or starts the
    // search anew.
    alert("BLE_TITLE_SCAN_FAILED", localizedString("BLE_NOT_FOUND_CAM"), kTagNotFound, true);
    return;
  }
  currentDeviceBLEInfo_ = found;
  // Delegate and PIN are set before connecting, because the answers that follow arrive at the
  // delegate and unlocking the device uses the PIN.
  found->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(self()));
  found->setPinCode(h->currentSetupDevPinCode().value_or(""));
  manager->connectDevice(found);
}

// ---- table ----

int64_t SiteSurveyTableViewController::numberOfRowsInSection(TableView&, int64_t section) {
  // Section 0 is the description, a row on tablets and a header on phones; section 1 holds the
  // networks; the last section is the single row for typing a network in.
  switch (section) {
    case 0:
      return isPad() ? 1 : 0;
    case 1:
      return static_cast<int64_t>(networks_.size());
    default:
      return 1;
  }
}

double SiteSurveyTableViewController::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // The same sum sizes the content view in cellForRowAtIndexPath, so the two must change together.
  if (ip.section == 0) return labelDecHeight_ + 60;
  return isPad() ? 66 : 44;
}

std::shared_ptr<View> SiteSurveyTableViewController::phoneHeader() {
  // Made once and kept, so a reload does not build a new header and button.
  if (header_) return header_;
  const double width = tableView_ ? tableView_->bounds().width() : view()->bounds().width();
  auto v = std::make_shared<View>(Rect{0, 0, width, phoneHeaderHeight()});
  v->setBackgroundColor(Color::rgba(0.902, 0.902, 0.902));
  v->setAutoresizingMask(FlexibleWidth);
  // On a phone 320 wide the label gets 320 - 26 - 44 = 250 points, and the refresh button starts
  // at 10 + 250 + 3 = 263 and ends at 307.
  const double labelWidth = width - 2 * fPadding_ - 44;
  auto label = std::make_shared<Label>(Rect{10, 3, labelWidth, labelDecHeight_});
  label->setFont(Font::systemFont(14));
  label->setNumberOfLines(0);
  label->setBackgroundColor(Color::clear());
  label->setText(localizedString("site_survey_description"));
  v->addSubview(label);
  auto refresh = Button::buttonWithType(ButtonType::Custom);
  refresh->setFrame({10 + labelWidth + 3, (phoneHeaderHeight() - 44) / 2, 44, 44});
  refresh->setImage(Image::named("devicelist_refresh_button_normal"));
  refresh->setImage(Image::named("devicelist_refresh_button_focus"), StateHighlighted);
  wireRefresh(*refresh, self());
  v->addSubview(refresh);
  header_ = v;
  return v;
}

// The description's height, at least a full touch target for the refresh button beside it.
double SiteSurveyTableViewController::phoneHeaderHeight() const {
  return std::max(labelDecHeight_ + 10, 50.0);
}

double SiteSurveyTableViewController::heightForHeaderInSection(TableView&, int64_t section) {
  if (section != 0) return 0;
  return isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : phoneHeaderHeight();
}

std::shared_ptr<View> SiteSurveyTableViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section != 0) return nullptr;
  if (!isPad()) return phoneHeader();
  auto header = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 177, 5);
  header->setFrame({0, 0, tv.bounds().width(), UnderlinedTableViewHeader::getHeightWithSpacing(5)});
  header->setText(localizedString("IPCAM_SELECT_WIFI_NETWORK_TITLE"));
  header->setBackgroundColor(Color::clear());
  return header;
}

// Footers exist only while the list is empty. The first two sections get a thin clear line, and
// the last takes the height left below the header and the manual row: 504 - 50 - 44 = 410 for a
// table of 504 with a header of 50, but at least 60 so the text fits.
double SiteSurveyTableViewController::heightForFooterInSection(TableView& tv, int64_t section) {
  if (!networks_.empty()) return 0;
  if (section < 2) return 1;
  const double h = tv.bounds().height() - heightForHeaderInSection(tv, 0) - 44;
  return std::max(h, 60.0);
}

std::shared_ptr<View> SiteSurveyTableViewController::viewForFooterInSection(TableView& tv, int64_t section) {
  if (!networks_.empty()) return nullptr;
  if (section < 2) {
    auto line = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 1});
    line->setBackgroundColor(Color::clear());
    return line;
  }
  return noWifiView_;
}

std::shared_ptr<TableViewCell> SiteSurveyTableViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                   const IndexPath& ip) {
  const float padding = isPad() ? 192 : 0;
  if (ip.section == 0) {
    // Label and button are created once per cell; a reused cell brings them along, and its label
    // is found again by tag 11.
    auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("WirelessListDecCell"));
    if (!cell) {
      cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "WirelessListDecCell");
      const double width = tv.bounds().width() - 2 * padding;
      // Sized before the refresh button is placed at its right end (the content view starts at
      // the default cell width and would move it by the difference later).
      cell->contentView()->setFrame({0, 0, width, labelDecHeight_ + 60});
      // With a padded width of 640 the label runs from 10 to 510 and the button from 520 to 630,
      // which leaves 10 points on either side.
      auto label = std::make_shared<Label>(Rect{10, 10, width - 140, labelDecHeight_ + 40});
      label->setTag(11);
      label->setFont(Font::systemFont(14));
      label->setNumberOfLines(0);
      label->setBackgroundColor(Color::clear());
      label->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
      cell->contentView()->addSubview(label);
      auto refresh = Button::buttonWithType(ButtonType::Custom);
      // 36 high as drawn, but touched over 44 points like every other control.
      refresh->setFrame({width - 120, (labelDecHeight_ + 60 - 44) / 2, 110, 44});
      refresh->setImage(Image::named("camera_playback_refresh_button_normal"));
      refresh->setImage(Image::named("camera_playback_refresh_button_focus"), StateHighlighted);
      refresh->setAutoresizingMask(FlexibleLeftMargin);
      wireRefresh(*refresh, self());
      cell->contentView()->addSubview(refresh);
      cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    cell->setPadding(padding);
    if (auto label = std::dynamic_pointer_cast<Label>(cell->contentView()->viewWithTag(11)))
      label->setText(localizedString("site_survey_description"));
    return cell;
  }
  if (ip.section == 1) {
    auto cell = std::dynamic_pointer_cast<WirelessListCell>(tv.dequeueReusableCellWithIdentifier("WirelessListCell"));
    if (!cell) cell = WirelessListCell::loadFromLayout(isPad() ? "WirelessListCell_iPad" : "WirelessListCell");
    // The row's pictures keep to the right end of the padded row through their autoresizing.
    cell->setPadding(padding);
    const auto row = static_cast<size_t>(ip.row);
    // A row beyond the list gives an empty cell instead of reading past the end.
    if (row >= networks_.size()) return cell;
    const Value& ap = networks_[row].ap;
    const std::string ssid = platform::stringValue(ap, "ssid");
    // A pick decides the check mark. Before one is made, the network the phone itself is on is
    // marked, in each row that has its name.
    if (currentChoseAPindex_ >= 0)
      cell->showCheckMark(ip.row == currentChoseAPindex_);
    else
      cell->showCheckMark(connectedMobileSSID_ && ssid == *connectedMobileSSID_);
    // The placeholder is for display; the entry itself keeps its empty name.
    cell->ssidLabel->setText(ssid.empty() ? std::string("No_SSID") : ssid);
    cell->setSingleStrength(codeOf(ap, "wirelessSignal"));
    cell->needPasswordImageView->setHidden(codeOf(ap, "wirelessSecuType") == 0);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("ManualCell"));
  if (!cell) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "ManualCell");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  }
  cell->setPadding(padding);
  cell->textLabel()->setText(localizedString("add_wifi"));
  return cell;
}

// A tap on the description row does nothing beyond the deselection.
void SiteSurveyTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 1) {
    pick(ip.row);
    return;
  }
  if (ip.section == 2) openManualEntry();
}

void SiteSurveyTableViewController::openManualEntry() {
  // The typed network is the manual page's own to send and follow, for the camera or the
  // Bluetooth LE device of this survey.
  auto manual = currentDeviceBLEInfo_ || !currentDeviceWCPInfo_
                    ? CustomWiFiSettingTableViewCtrler::initWithBLEInfo(currentDeviceBLEInfo_)
                    : CustomWiFiSettingTableViewCtrler::initWithWCPInfo(*currentDeviceWCPInfo_);
  if (auto nav = navigationController()) nav->pushViewController(manual, true);
}

// ---- picking ----

setupwizard::WifiKeyKind SiteSurveyTableViewController::keyKindOf(const Value& ap) const {
  // A security code means something only together with its source: Bluetooth LE devices use one
  // fixed table, while for a camera the table depends on the features it reports. Both the source
  // and the code go into the choice of key rules.
  const std::string source = currentDeviceBLEInfo_ ? std::string(setupwizard::kBLESecuritySource)
                                                   : setupwizard::wifiSecuritySource(
                                                         currentDeviceWCPInfo_ ? currentDeviceWCPInfo_->feature()
                                                                               : std::nullopt);
  return setupwizard::wifiKeyKind(source, codeOf(ap, "wirelessSecuType"));
}

// Starts a pick: the network is remembered, the old key is dropped, and then either a warning
// about a different network or the key prompt follows.
void SiteSurveyTableViewController::pick(int64_t row) {
  if (row < 0 || static_cast<size_t>(row) >= networks_.size()) return;
  const Network& n = networks_[static_cast<size_t>(row)];
  currenttsiAPInfo_ = n.ap;
  // The device's own entry is stored, not the translated one, since wifiSetting later sends what
  // is stored there. The key is added to it under "K".
  if (currentDeviceBLEInfo_ && n.bleEntry) currentDeviceBLEInfo_->setWifiSettingInfo(*n.bleEntry);
  currentChoseAPindex_ = row;
  // A new pick needs its own key: the previous network's key never goes out with it.
  currentAPPassword_.reset();
  setNextEnabled(false);
  // Read again at each pick, as the phone may have changed networks since the page appeared.
  connectedMobileSSID_ = NetworkUtility::getConnectedSSID();
  // If the phone is on another network or on none, the user is asked first, since the phone may
  // not find the device once it has joined. Going on leads back to continuePick.
  if (!connectedMobileSSID_ || *connectedMobileSSID_ != platform::stringValue(n.ap, "ssid"))
    showDiffSSIDAlert();
  else
    continuePick();
  reload();
}

void SiteSurveyTableViewController::continuePick() {
  if (!currenttsiAPInfo_) return;
  if (codeOf(*currenttsiAPInfo_, "wirelessSecuType") != 0) {
    showPasswordAlert();
    return;
  }
  // An open network gets an empty key and not a missing one: setWifitoDev takes a missing key to
  // mean that the pick is unfinished.
  currentAPPassword_ = std::string();
  if (currentDeviceBLEInfo_ && currentDeviceBLEInfo_->wifiSettingInfo()) {
    Value info = *currentDeviceBLEInfo_->wifiSettingInfo();
    info["K"] = "";
    currentDeviceBLEInfo_->setWifiSettingInfo(info);
  }
  setNextEnabled(true);
  reload();
}

// Undoes a pick. The remembered network itself stays, but without a key setWifitoDev sends
// nothing, and with index -1 the check mark returns to the phone's own network.
void SiteSurveyTableViewController::clearPick() {
  currentChoseAPindex_ = -1;
  currentAPPassword_.reset();
  setNextEnabled(false);
  reload();
}

void SiteSurveyTableViewController::showDiffSSIDAlert() {
  std::string message = localizedString("ALERT_IPCAM_WIRELESS_SETTING_DIFF_SSID");
  if (connectedMobileSSID_) {
    const std::string mark = "******";
    // The search goes on behind the inserted name: with a name of 4 characters put in at 10 it
    // continues at 14. A network name that contains the mark itself therefore cannot keep the loop
    // running forever.
    for (size_t at = message.find(mark); at != std::string::npos; at = message.find(mark, at + connectedMobileSSID_->size()))
      message.replace(at, mark.size(), *connectedMobileSSID_);
  }
  alert("TSI_EVENT_LOGIN_NETWORK_NOT_READY", message, kTagDifferentNetwork, true);
}

void SiteSurveyTableViewController::showPasswordAlert() {
  if (!currenttsiAPInfo_) return;
  const std::string ssid = platform::stringValue(*currenttsiAPInfo_, "ssid");
  const std::string message =
      localizedString("wifi_network") + " : " + ssid + "\n" + localizedString("wifi_password");
  // The page owns the prompt and the prompt owns this callback, so a strong reference here would
  // form a cycle.
  std::weak_ptr<SiteSurveyTableViewController> weak = self();
  // Shown by the window's root: on tablets the wizard's navigation sits inside the split view.
  std::shared_ptr<ViewController> over = self();
  if (auto win = isViewLoaded() ? view()->window() : nullptr)
    if (auto root = win->rootViewController()) over = root;
  passwordPrompt_ = DevicePasswordAlertView::create(
      localizedString("enter_password"), message, std::weak_ptr<ViewController>(over),
      [weak](bool done, std::optional<std::string> password) {
        auto s = weak.lock();
        if (!s) return;
        // The prompt is finished whichever way it was answered, and Next stays off until the key
        // has passed the checks below.
        s->passwordPrompt_.reset();
        s->setNextEnabled(false);
        // Cancelling gives up the pick as well, so no network stays marked without its key.
        if (!done || !password) {
          s->clearPick();
          return;
        }
        if (!s->currenttsiAPInfo_) return;
        // The key is checked against the rules for this network's kind of security before anything
        // is sent. On an error the pick is cleared too, and the user chooses the network again.
        const auto error = setupwizard::wifiKeyError(s->keyKindOf(*s->currenttsiAPInfo_), *password);
        if (error) {
          myUIString::sharedInstance()->errorAlert("", localizedString(*error), {}, kTagError);
          s->clearPick();
          return;
        }
        s->currentAPPassword_ = *password;
        // Over Bluetooth LE the key travels inside the stored entry, so it has to be written there
        // as well as into currentAPPassword_.
        if (s->currentDeviceBLEInfo_ && s->currentDeviceBLEInfo_->wifiSettingInfo()) {
          Value info = *s->currentDeviceBLEInfo_->wifiSettingInfo();
          info["K"] = *password;
          s->currentDeviceBLEInfo_->setWifiSettingInfo(info);
        }
        s->setNextEnabled(true);
        s->reload();
      });
  passwordPrompt_->show();
}

// ---- sending ----

void SiteSurveyTableViewController::onClickNextButton() {
  setWifitoDev();
}

// Sends the pick. It needs both the network and a key, which may be empty for an open network;
// pick and clearPick remove the key, so a half-made choice goes nowhere.
void SiteSurveyTableViewController::setWifitoDev() {
  if (!currenttsiAPInfo_ || !currentAPPassword_) return;
  auto h = TessaraGlobalHandler::sharedInstance();
  joinFollowing_.restartVerifying();
  // Remembers the network the phone is on at the moment of sending; phoneLeftCameraNetwork later
  // compares the phone's network with this one.
  h->setCurrentCameraSSID(NetworkUtility::getConnectedSSID());
  if (currentDeviceBLEInfo_) {
    // The manual entry page may have been the delegate in between, so it is taken again before the
    // answers to this action arrive.
    currentDeviceBLEInfo_->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(self()));
    currentDeviceBLEInfo_->wifiSetting();
    // This level belongs to the joining and is not counted in scanLevels_; it ends with an answer
    // or with dropProgress.
    h->showProgressHUD(true, 1, localizedString("wifi_setting"), view());
    return;
  }
  if (isCameraRoad())
    h->camSetWirelessSetting(*currentDeviceWCPInfo_->mac(), true, *currenttsiAPInfo_, *currentAPPassword_);
}

void SiteSurveyTableViewController::verifyScan() {
  setupwizard::DeviceJoinFollowing::scan(std::weak_ptr<WCPDelegate>(self()));
}

// ---- answers ----

void SiteSurveyTableViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  // Holds the page until the method returns, since the handling may change the navigation that
  // owns it.
  auto keep = self();
  const Value* d = std::any_cast<Value>(&data.data);
  // A payload that is a Value carries its own event number, which then takes the place of the one
  // in the record around it.
  const uint64_t event = d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value()))) : data.event;
  const Value others = d ? d->value("Others", Value::object()) : Value::object();
  switch (event) {
    case kEvSurvey: {
      // The hub closed the list's level with this answer.
      if (scanLevels_ > 0) --scanLevels_;
      std::vector<Network> list;
      const Value survey =
          others.is_object() ? others.value("WIRELESS_AP_SURVEY", Value::object()) : Value::object();
      // The keys of the survey are ignored, and entries that are not objects are skipped, so a
      // malformed answer gives a short or empty list.
      if (survey.is_object())
        for (const auto& [k, ap] : survey.items())
          if (ap.is_object()) list.push_back({ap, std::nullopt});
      // Case is ignored, so "attic" comes before "Bakery", which a plain byte comparison would
      // turn round. Being stable, the sort leaves networks of equal name in the order they were
      // read.
      std::stable_sort(list.begin(), list.end(), [](const Network& a, const Network& b) {
        return lowercaseSsid(platform::stringValue(a.ap, "ssid")) < lowercaseSsid(platform::stringValue(b.ap, "ssid"));
      });
      networks_ = std::move(list);
      // The pick's row no longer names the same network.
      if (currentChoseAPindex_ >= 0) clearPick();
      reload();
      return;
    }
    default:
      // Answers other than the list concern the joining, which is followed outside this class.
      setupwizard::DeviceJoinFollowing::cameraAnswered(event, d, currentDeviceWCPInfo_,
                                                       std::weak_ptr<WCPDelegate>(keep),
                                                       std::weak_ptr<AlertViewDelegate>(keep), navigationController());
  }
}

void SiteSurveyTableViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto keep = self();
  auto h = TessaraGlobalHandler::sharedInstance();
  switch (data.event) {
    case 256:
      joinFollowing_.scanAnswered(data.data, currentDeviceWCPInfo_, currentDeviceBLEInfo_,
                                  std::weak_ptr<WCPDelegate>(keep), std::weak_ptr<AlertViewDelegate>(keep),
                                  navigationController());
      return;
    case 264:
    case 266:
    case 268:
      // After 268 the device is also put back into its locked mode with its PIN. The success of
      // that arrives in bleDeviceActionSuccess, which ends the link.
      if (data.event == 268 && currentDeviceBLEInfo_)
        currentDeviceBLEInfo_->setOperationMode(true, currentDeviceBLEInfo_->pinCode());
      h->showProgressHUD(false, 1, std::nullopt, view());
      myUIString::sharedInstance()->errorAlert("", data.strMessage, {}, kTagError);
      return;
    case 267:
      // Over Bluetooth LE the device is locked again first, and the password page opens when that
      // has succeeded. A camera has no such step, so its page opens at once.
      dropProgress();
      if (currentDeviceBLEInfo_) {
        currentDeviceBLEInfo_->setOperationMode(true, currentDeviceBLEInfo_->pinCode());
        return;
      }
      if (currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*this, *currentDeviceWCPInfo_);
      return;
    default:
      return;
  }
}

// ---- Bluetooth LE ----

void SiteSurveyTableViewController::buildBLEList(const Value& list) {
  std::vector<Network> shown;
  std::vector<Network> rest;
  Value entries = Value::array();
  // Entries that are empty or not objects are dropped before anything is read from them.
  if (list.is_array())
    for (const auto& entry : list)
      if (entry.is_object() && !entry.empty()) entries.push_back(entry);
  Value deviceOrder = Value::array();
  std::vector<Network> joined;
  // The phone's network as it is now: the list may come before the page first appears (a tablet's
  // wizard slides in after its first page loaded), when nothing was read yet.
  connectedMobileSSID_ = NetworkUtility::getConnectedSSID();
  for (const auto& entry : entries) {
    // Translates the device's short keys into the names a camera's survey uses, so the table and
    // the pick treat both alike. An entry with "I" Garden and "S" 5 becomes ssid Garden with
    // wirelessSecuType 5; a missing number is read as "0".
    Value ap{{"ssid", platform::stringValue(entry, "I")},
             {"wirelessMode", platform::intValue(entry.value("M", Value("0")))},
             {"wirelessSecuType", platform::intValue(entry.value("S", Value("0")))},
             {"wirelessEncType", platform::intValue(entry.value("E", Value("0")))},
             {"wirelessSignal", platform::intValue(entry.value("p", Value("0")))}};
    // The untranslated entry is kept beside it, because that is the form pick hands back to the
    // device.
    Network n{ap, entry};
    if (connectedMobileSSID_ && platform::stringValue(entry, "I") == *connectedMobileSSID_)
      joined.push_back(std::move(n));
    else
      rest.push_back(std::move(n));
  }
  // The phone's own network first (every entry of it, in the device's order), then the others.
  shown = std::move(joined);
  for (auto& n : rest) shown.push_back(std::move(n));
  // The device gets its list back in the order shown, so a position in it matches the table row.
  // The entry can be dereferenced because each network above was made with one.
  for (const auto& n : shown) deviceOrder.push_back(*n.bleEntry);
  if (currentDeviceBLEInfo_) currentDeviceBLEInfo_->setWifiAPList(deviceOrder);
  networks_ = std::move(shown);
  // The new list may have another network in the picked row, so the pick and its key go.
  if (currentChoseAPindex_ >= 0) clearPick();
  reload();
}

// Drives the talk with a Bluetooth LE device. Reading the mode comes first; a locked device is
// unlocked and asked again, then its information is read, and then its networks. After the
// joining, the same set-mode action locks the device and its success opens the password page.
// Answers from a device other than the current one are ignored.
void SiteSurveyTableViewController::bleDeviceActionSuccess(TessaraBLEDevice& device, int64_t action,
                                                           const Value& resultData) {
  auto keep = self();
  auto h = TessaraGlobalHandler::sharedInstance();
  auto dev = currentDeviceBLEInfo_;
  if (!dev || dev.get() != &device) return;
  // The joining gets the first look at each answer; what it recognises as its own step goes no
  // further.
  const auto step = joinFollowing_.bleActionSucceeded(action, resultData, *dev, keep);
  if (step == setupwizard::BLEJoinStep::NoAddress) {
    dropProgress();
    alert("ROUTERSETTINGEVENTVC_CELL_FAILED_CONNECT", localizedString("ROUTERSTATUSVC_MSG_HINT_UNKNOWN_IP"), kTagError,
          false);
  }
  if (step != setupwizard::BLEJoinStep::NotAStep) return;
  switch (action) {
    case BLE_ACTION_SET_OPERATION_MODE:
      // The set-mode answer has two meanings. With the flag already true it confirms the locking
      // at the end, so the link is closed and the password page follows. With false it confirms
      // the unlocking, so the flag is raised and the mode is read once more.
      if (isSetOPMode_) {
        DeviceBLEManager::sharedManager()->disconnectDevice(dev);
        joinFollowing_.stopPolling();
        if (currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*this, *currentDeviceWCPInfo_);
      } else {
        isSetOPMode_ = true;
        dev->getOperationMode();
      }
      return;
    case BLE_ACTION_GET_OPERATION_MODE: {
      const std::string m = platform::stringValue(resultData, "M");
      // The device's flag is compared as text and is accepted in three spellings.
      const bool locked = m == "1" || m == "true" || m == "YES";
      // A device found by search arrives here with the flag false and is unlocked. If it still
      // reports locked on the second reading, the flag is true and the PIN is taken to be wrong;
      // this also keeps the two questions from going round endlessly.
      if (!isSetOPMode_ && locked) {
        dev->setOperationMode(false, dev->pinCode());
      } else if (locked) {
        dropProgress();
        alert("BLE_TITLE_PINCODE_ERROR", localizedString("BLE_REENTER_PINCODE"), 0, true);
      } else {
        dev->getDeviceInfo();
      }
      return;
    }
    case BLE_ACTION_GET_AP_LIST:
      closeScanLevel();
      buildBLEList(resultData.value("Ap List", Value::array()));
      return;
    case BLE_ACTION_GET_DEVICE_INFO: {
      const std::string f = platform::stringValue(resultData, "F");
      // The generation is the first digit of "F": "1.04" gives 1 and goes on to the list, "2.00"
      // gives 2 and is refused as unsupported. An empty text or one that begins with a letter
      // gives 0 and goes on.
      const int generation = !f.empty() && std::isdigit(static_cast<unsigned char>(f[0])) ? f[0] - '0' : 0;
      if (generation < 2) {
        dev->getApList(true);
      } else {
        closeScanLevel();
        alert("UNSUPPORTED_DEVICE", localizedString("fw_gen2_alert"), kTagUnsupported, true);
      }
      return;
    }
    default:
      return;
  }
}

// One round of asking whether the device has joined. It ends with the time-out alert once the
// allowed rounds are used up, with the connection alert if the link is gone, and otherwise asks
// again.
void SiteSurveyTableViewController::checkWifiConnection() {
  auto h = TessaraGlobalHandler::sharedInstance();
  if (!joinFollowing_.mayAskAgain()) {
    dropProgress();
    alert("", localizedString("ALERT_IPCAM_WIRELESS_SETTING_TIMEOUT"), kTagError, false);
    return;
  }
  if (!currentDeviceBLEInfo_ || !currentDeviceBLEInfo_->isConnected()) {
    // The link is gone: asking again would only wait on a device that cannot answer.
    joinFollowing_.stopPolling();
    // The count starts over so that a later attempt gets its full number of rounds.
    joinFollowing_.restartPollCount();
    dropProgress();
    alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
    return;
  }
  joinFollowing_.ask(self(), *currentDeviceBLEInfo_, view());
}

void SiteSurveyTableViewController::bleDeviceActionFailed(TessaraBLEDevice& device, int64_t, int64_t errorCode,
                                                          const std::optional<platform::ble::Error>&) {
  if (!currentDeviceBLEInfo_ || currentDeviceBLEInfo_.get() != &device) return;
  // Failures with another code are passed over here; this method handles the loss of the link
  // alone.
  if (errorCode != kBLEErrorDisconnected) return;
  auto keep = self();
  // Polling stops before the disconnection, because bleManagerDeviceDidDisconnect shows the same
  // alert while polling is on and the user would see it twice.
  joinFollowing_.stopPolling();
  DeviceBLEManager::sharedManager()->disconnectDevice(currentDeviceBLEInfo_);
  dropProgress();
  alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
}

void SiteSurveyTableViewController::didGetServiceInfo(TessaraBLEDevice& device) {
  // The services are known now, so the questions to the device can begin, with its mode.
  if (currentDeviceBLEInfo_ && currentDeviceBLEInfo_.get() == &device) currentDeviceBLEInfo_->getOperationMode();
}

void SiteSurveyTableViewController::bleDeviceDidFailWithError(TessaraBLEDevice& device,
                                                              const platform::ble::Error& error) {
  if (!currentDeviceBLEInfo_ || currentDeviceBLEInfo_.get() != &device) return;
  // A refused write points to the PIN, so the user is told to enter it again. Other write errors
  // are not reported here.
  if (error.code != kBLEErrorAuthentication) return;
  dropProgress();
  alert("BLE_TITLE_PINCODE_ERROR", localizedString("BLE_REENTER_PINCODE"), 0, true);
}

void SiteSurveyTableViewController::bleManagerStateDidChange(DeviceBLEManager&, int64_t state) {
  // State 5 needs no reaction. Any other one means the device cannot be followed further, so
  // polling ends and the user is told.
  if (state == 5) return;
  auto keep = self();
  joinFollowing_.stopPolling();
  alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
}

void SiteSurveyTableViewController::bleManagerDeviceDidConnect(DeviceBLEManager&,
                                                               const std::shared_ptr<TessaraBLEDevice>& device) {
  if (!device || device != currentDeviceBLEInfo_) return;
  setupwizard::DeviceJoinFollowing::linkUp(*device, std::weak_ptr<TessaraBLEDeviceDelegate>(self()));
}

void SiteSurveyTableViewController::bleManagerDeviceDidDisconnect(DeviceBLEManager&,
                                                                  const std::shared_ptr<TessaraBLEDevice>& device) {
  if (!device || device != currentDeviceBLEInfo_) return;
  // A dropped link while the device joins the network: its state can no longer be asked.
  if (joinFollowing_.isPolling()) {
    auto keep = self();
    joinFollowing_.stopPolling();
    joinFollowing_.restartPollCount();
    dropProgress();
    alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
  }
}

void SiteSurveyTableViewController::bleManagerDeviceDidFailToConnect(DeviceBLEManager&,
                                                                    const std::shared_ptr<TessaraBLEDevice>& device) {
  if (!device || device != currentDeviceBLEInfo_) return;
  bleDisconnectHandle();
}

void SiteSurveyTableViewController::bleDisconnectHandle() {
  // The device could not be reached at all: that says nothing about its PIN.
  dropProgress();
  alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
}

// ---- alerts and leaving ----

void SiteSurveyTableViewController::alert(const std::string& titleKey, const std::string& message, int64_t tag,
                                          bool withDelegate) {
  using Answer = std::weak_ptr<AlertViewDelegate>;
  // With the delegate, the pressed button comes back to alertViewClickedButtonAtIndex. Without it
  // the reference is empty, and the alert merely informs.
  setupwizard::DeviceJoinFollowing::alert(titleKey, message, tag, withDelegate ? Answer(self()) : Answer());
}

// The tag tells which question was answered. Alerts with a tag not listed, such as the connection
// alert with 0, need nothing beyond being closed.
void SiteSurveyTableViewController::alertViewClickedButtonAtIndex(AlertView& a, int64_t index) {
  auto keep = self();
  // The answered alert is let go before the branches run, since they may bring up the next prompt.
  myUIString::sharedInstance()->reSetAlert();
  switch (a.tag()) {
    case kTagDifferentNetwork:
      if (index == 1)
        continuePick();
      else
        clearPick();
      return;
    case kTagNotFound:
      if (index == 0) {
        backbarbuttonClick();
      } else {
        // Scan, progress level and timer belong together, as in initDeviceBLEinfo: the time-out
        // ended all three, so all three are started again.
        DeviceBLEManager::sharedManager()->scanUnregisteredDevices();
        openScanLevel();
        searchTimer_ = setupwizard::afterDelay(kSearchSeconds, keep, &SiteSurveyTableViewController::scanTimeout);
      }
      return;
    case kTagUnsupported: {
      // The manager forgets the page before the device is disconnected, so the disconnection is
      // not reported to a page that is leaving.
      DeviceBLEManager::sharedManager()->setDelegate({});
      if (currentDeviceBLEInfo_) DeviceBLEManager::sharedManager()->disconnectDevice(currentDeviceBLEInfo_);
      joinFollowing_.stopPolling();
      if (index == 1) {
        const std::string url =
            platform::stringValue(TessaraGlobalHandler::sharedInstance()->getTessaraConfig(), "ios");
        auto& app = Application::shared();
        // The page is opened only if the configuration names one the system can open; the wizard
        // is left in either case.
        if (!url.empty() && app.canOpenURL(url)) app.openURL(url);
      }
      leave();
      return;
    }
    default:
      return;
  }
}

void SiteSurveyTableViewController::leave() {
  setupwizard::leaveSetup(*this);
}

// Goes back one page, whereas leave ends the whole wizard. Whatever could still call back is
// stopped before the pop: the polling first, so the disconnection raises no alert, and then the
// search timer, so scanTimeout does not run for a page that has gone.
void SiteSurveyTableViewController::backbarbuttonClick() {
  auto keep = self();
  joinFollowing_.stopPolling();
  if (searchTimer_) searchTimer_->invalidate();
  if (currentDeviceBLEInfo_)
    DeviceBLEManager::sharedManager()->disconnectDevice(currentDeviceBLEInfo_);
  else if (isCameraRoad())
    TessaraGlobalHandler::sharedInstance()->camClose(1, *currentDeviceWCPInfo_->mac(), true);
  // A search or scan still under way ends with the page: its levels of the hub's display close
  // here (the closed connection answers nothing, and the search's timer is gone), and only those.
  closeOwnScanLevels();
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
