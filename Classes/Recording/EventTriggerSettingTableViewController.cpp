/*
 * Lists the detections a camera reports, opens a settings page for each, and finishes pairing when
 * a recording configuration was set. Camera settings come from the hub's stored copy or from a
 * request; camera events then reach onCameraDidReceiveData, which fills the rows through parse or
 * shows the failure sheet. Tapping motion first fetches a snapshot, while the other rows open
 * their page at once. After "done" the answers chain: recording event 256 leads to the e-mail
 * request, account event 265 to the success page. Device and pairing configuration must be set
 * before viewDidLoad, which reads both.
 */
#include "EventTriggerSettingTableViewController.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/myUIString.h"
#include "LRConnectionFailedView.h"
#include "LRIntroViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {

constexpr int64_t kTagNotice = 2305, kTagPairingFailed = 2376;
constexpr uint64_t kAccountServiceSet = 265, kAccountServiceFailed = 270;

struct Detection {
  const char* title;
  const char* page;
};
// The fixed order of the rows, whatever order the configuration has.
const Detection kDetections[] = {{"motion_detection_title", "IPCamSetting_MDRootVC"},
                                 {"sound_detection_title", "IPCamSetting_SDRootVC"},
                                 {"temperature_detection_title", "IPCamSetting_TDRootVC"}};

// Space on each side of the footer text. heightForFooterInSection subtracts twice these values as
// 384 and 20, so both must change together, or the text is measured at the wrong width.
double margin() {
  return isPad() ? 192 : 10;
}

Font footerFont() {
  return Font::systemFont(isPad() ? 20 : 13);
}

}  // namespace

std::shared_ptr<EventTriggerSettingTableViewController> EventTriggerSettingTableViewController::init() {
  return std::make_shared<EventTriggerSettingTableViewController>();
}

// Registering comes before the request so that the answer has a delegate to reach. A stored
// configuration is used without asking the camera, but only if it is a non-empty object.
void EventTriggerSettingTableViewController::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setTitle(localizedString("event_trigger"));
  registerAsCameraDelegate();
  auto hub = TessaraGlobalHandler::sharedInstance();
  const Value known = hub ? hub->camGetConfigureInfo(number()) : Value();
  if (known.is_object() && !known.empty())
    parse(known);
  else
    requestConfig();
  showDoneButton();
}

// Does nothing without a pairing configuration, so the button exists only where done() has
// something to write. It shares the right-hand place with the refresh button of the failure sheet,
// and whichever is set last is shown.
void EventTriggerSettingTableViewController::showDoneButton() {
  if (!config_) return;
  auto button = std::make_shared<Button>(Rect{0, 0, 60, 40}, ButtonType::Custom);
  button->setTitle(localizedString("done"), StateNormal);
  // Dark like the bar's title: white on the bar's colour cannot be read.
  button->setTitleColor(Color::black(), StateNormal);
  button->setTitleColor(Color::gray(), StateHighlighted);
  if (Application::shared().systemVersion() >= 7) button->setContentEdgeInsets({0, 13, 0, -13});
  button->setTestId("lr-trigger-done");
  // The page owns the bar item, which owns the button and its handler; a strong pointer in the
  // handler would close that ring and the page would never be freed.
  std::weak_ptr<EventTriggerSettingTableViewController> weak =
      std::static_pointer_cast<EventTriggerSettingTableViewController>(shared_from_this());
  button->addTarget(
      this,
      [weak](Control&) {
        if (auto s = weak.lock()) s->done();
      },
      TouchUpInside, "done");
  navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(button));
}

// The pointer handed over is weak, so the registration does not keep the page alive.
// shared_from_this needs an owning shared_ptr, so this cannot run from the constructor.
void EventTriggerSettingTableViewController::registerAsCameraDelegate() {
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetDelegate(2, number(),
                        std::weak_ptr<CameraDelegate>(
                            std::static_pointer_cast<EventTriggerSettingTableViewController>(shared_from_this())));
}

void EventTriggerSettingTableViewController::requestConfig() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->getLocalRecordingAllConfigWithKorvoNo(number());
}

void EventTriggerSettingTableViewController::refresh() {
  registerAsCameraDelegate();
  requestConfig();
}

// Rebuilds settings and rows from scratch, so nothing from an earlier answer survives. The flags
// are cleared before parseAllData so that one found true afterwards comes from this configuration.
void EventTriggerSettingTableViewController::parse(const Value& config) {
  camSettingData_ = std::make_shared<IPCamSettingData>();
  camSettingData_->setAllSettingFlagto(false);
  camSettingData_->parseAllData(config);
  // Same order as kDetections, since the loop uses one index for both. With only sound and
  // temperature set, _arEvents gets two entries and sound becomes row 0, so a row number is not an
  // index into kDetections.
  const bool seen[] = {camSettingData_->MD_isSetting, camSettingData_->SD_isSetting, camSettingData_->thermal_isSetting};
  _arEvents.clear();
  for (size_t i = 0; i < 3; ++i)
    if (seen[i]) _arEvents.push_back(localizedString(kDetections[i].title));
  if (auto tv = tableView()) tv->reloadData();
}

std::shared_ptr<View> EventTriggerSettingTableViewController::hudHost() {
  auto nav = navigationController();
  return nav ? nav->view() : view();
}

// The first failure creates the sheet and keeps it in viewFailed_; later ones reuse it, so sheets
// do not pile up. The button is set again each time because showDoneButton may have replaced it.
void EventTriggerSettingTableViewController::showFailed() {
  std::weak_ptr<EventTriggerSettingTableViewController> weak =
      std::static_pointer_cast<EventTriggerSettingTableViewController>(shared_from_this());
  auto refresh = [weak] {
    if (auto s = weak.lock()) s->refresh();
  };
  if (!viewFailed_) {
    viewFailed_ = LRConnectionFailedView::showOn(*this, refresh);
    return;
  }
  LRConnectionFailedView::setRefreshButton(*this, refresh);
  viewFailed_->setHidden(false);
  if (auto v = view()) v->bringSubviewToFront(viewFailed_);
}

// The event is taken from "TSI Event" when the payload is a Value holding that key, otherwise from
// data.event. The pointer form of any_cast gives null for a payload of another type instead of
// throwing.
void EventTriggerSettingTableViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  const Value* d = std::any_cast<Value>(&data.data);
  const auto event =
      d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value(data.event)))) : data.event;
  auto hub = TessaraGlobalHandler::sharedInstance();
  switch (event) {
    case kEvConfigTimeout:
    case kEvConfigError:
      showFailed();
      break;
    case kEvConfigNotice:
      if (!hub) break;
      // noticeShown_ lets the first notice before "done" raise the progress display and keeps
      // further ones from raising it again; kEvConfigDone takes it down.
      if (!isConfigDone_ && !noticeShown_) {
        hub->showProgressHUD(true, 1, std::nullopt, hudHost());
        noticeShown_ = true;
      } else if (isConfigDone_ && noticeShown_) {
        hub->showProgressHUD(false, 1, std::nullopt, hudHost());
        noticeShown_ = false;
      }
      // The temperature read is not one the camera counts towards "done": its answer may come
      // after it, and the row it adds would be missing until the page is opened again.
      if (isConfigDone_) parse(hub->camGetConfigureInfo(number()));
      break;
    case kEvConfigDone:
      isConfigDone_ = true;
      // A refresh that was answered gives the setup road its "done" back: with the refresh button
      // left in its place the pairing could not be finished.
      if (viewFailed_ && !viewFailed_->isHidden()) showDoneButton();
      // Must follow the check above: once the sheet is hidden, nothing would tell that the refresh
      // button is in place and "done" has to come back.
      if (viewFailed_) viewFailed_->setHidden(true);
      if (hub) parse(hub->camGetConfigureInfo(number()));
      if (hub && noticeShown_) hub->showProgressHUD(false, 1, std::nullopt, hudHost());
      noticeShown_ = false;
      break;
    default:
      break;
  }
}

int64_t EventTriggerSettingTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(_arEvents.size());
}

double EventTriggerSettingTableViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 87 : 76;
}

std::shared_ptr<TableViewCell> EventTriggerSettingTableViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                            const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
  if (ip.row >= 0 && ip.row < static_cast<int64_t>(_arEvents.size()))
    cell->textLabel()->setText(_arEvents[static_cast<size_t>(ip.row)]);
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->setPadding(isPad() ? 192 : 0);
  return cell;
}

// Measures at the width viewForFooterInSection gives its label: a tablet table 1024 wide leaves
// 1024 - 384 = 640, a phone table 320 wide leaves 320 - 20 = 300.
double EventTriggerSettingTableViewController::heightForFooterInSection(TableView& tv, int64_t) {
  const double width = tv.bounds().width() - (isPad() ? 384 : 20);
  return UILabel_AutoHeight::heightForFont(footerFont(), static_cast<float>(width),
                                           localizedString("event_trigger_description")) +
         20;
}

std::shared_ptr<View> EventTriggerSettingTableViewController::viewForFooterInSection(TableView& tv, int64_t section) {
  const double m = margin(), width = tv.bounds().width() - 2 * m;
  const std::string text = localizedString("event_trigger_description");
  const double textHeight = UILabel_AutoHeight::heightForFont(footerFont(), static_cast<float>(width), text);
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), heightForFooterInSection(tv, section) + m});
  footer->setBackgroundColor(Color::clear());
  auto label = std::make_shared<Label>(Rect{m, 10, width, 2 * textHeight});
  label->setText(text);
  label->setFont(footerFont());
  label->setTextColor(Color::rgba(0.42, 0.42, 0.45, 1));
  label->setNumberOfLines(0);
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Left);
  label->setTestId("lr-trigger-footer");
  footer->addSubview(label);
  return footer;
}

// Works without a device or a hub too: the strings are then empty and the feature list is an empty
// array, but the keys are still there. One list serves both feature keys.
Value EventTriggerSettingTableViewController::infoDict() const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The detection pages offer what the camera's model can do: its features are looked up by model.
  const std::vector<std::string> features =
      hub && devObj_ ? hub->getModelFeature(devObj_->module, "") : std::vector<std::string>{};
  Value list = Value::array();
  for (const auto& f : features) list.push_back(f);
  return Value{{"korvono", number()},
               {"mac", devObj_ ? devObj_->mac : std::string()},
               {"name", devObj_ ? devObj_->name : std::string()},
               {"device_feature", list},
               {"feature", list},
               {"image", ""},
               {"password", ""}};
}

// A name HubPages has no page for is ignored. What the page receives depends on the interfaces it
// implements, and it is all set before the push.
void EventTriggerSettingTableViewController::pushDetectionPage(const std::string& name,
                                                               std::shared_ptr<Image> snapshot) {
  auto page = HubPages::make(name);
  if (!page) return;
  if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page))
    a->setPageArguments(Value{{"nibName", Layouts::nameForIdiom(name)}, {"infoDict", infoDict()}});
  if (auto g = std::dynamic_pointer_cast<CameraSettingGroupPage>(page)) {
    g->setSettingData(camSettingData_ ? std::make_shared<const IPCamSettingData>(*camSettingData_)
                                      : std::make_shared<const IPCamSettingData>());
    if (snapshot) g->setSnapshotImage(std::move(snapshot));
  }
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// The row is matched by its localized title, because detections the camera did not report have no
// row: without motion, row 0 may be sound.
void EventTriggerSettingTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(_arEvents.size())) return;
  const std::string title = _arEvents[static_cast<size_t>(ip.row)];
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (title == localizedString(kDetections[0].title)) {
    registerAsCameraDelegate();
    // The motion page is not pushed here: didIPCamSnapshot does it when the picture arrives. The
    // flag tells that callback the picture was asked for by a tap on this page.
    if (hub && hub->camGetSnapshot(2, number())) {
      waitingForSnapshot_ = true;
      hub->showProgressHUD(true, 2, std::nullopt, hudHost());
    }
    return;
  }
  for (size_t i = 1; i < 3; ++i)
    if (title == localizedString(kDetections[i].title)) pushDetectionPage(kDetections[i].page, nullptr);
}

// A picture this page is not waiting for is ignored. Clearing the flag first means a second
// picture after one tap does not push a second page.
void EventTriggerSettingTableViewController::didIPCamSnapshot(const std::string&, std::span<const uint8_t> snapshot,
                                                              const Value&) {
  if (!waitingForSnapshot_) return;
  waitingForSnapshot_ = false;
  auto keep = shared_from_this();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->showProgressHUD(false, 2, std::nullopt, hudHost());
  pushDetectionPage(kDetections[0].page, Image::fromData(snapshot));
}

// The base class may take the page off the stack and with it the last reference, so keep holds it
// while number() is still needed for the logout.
void EventTriggerSettingTableViewController::clickBack() {
  auto keep = shared_from_this();
  BaseTableViewController::clickBack();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->logoutLocalRecordingService(number());
}

// Logs out of the recording service before sending the single configuration; the reply comes to
// onRecordingDidReceiveData. Nothing happens without a hub or a configuration.
void EventTriggerSettingTableViewController::done() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !config_) return;
  hub->logoutLocalRecordingService(number());
  hub->setRecordingService(std::vector<std::shared_ptr<LocalRecordingConfig>>{config_}, 1,
                           std::weak_ptr<RecordingDelegate>(
                               std::static_pointer_cast<EventTriggerSettingTableViewController>(shared_from_this())));
}

// Reply to done(): 256 goes on to the e-mail step, 257 shows a retry alert and leaves the page
// open so "done" can be pressed again. Other events are ignored.
void EventTriggerSettingTableViewController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event == 256) {
    turnOnEmailNotification();
  } else if (data.event == 257) {
    myUIString::sharedInstance()->errorAlert(
        localizedString("failed_title"), localizedString("connection_failed_retry"),
        std::weak_ptr<AlertViewDelegate>(
            std::static_pointer_cast<EventTriggerSettingTableViewController>(shared_from_this())),
        kTagPairingFailed);
  }
}

void EventTriggerSettingTableViewController::turnOnEmailNotification() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  auto self = std::static_pointer_cast<EventTriggerSettingTableViewController>(shared_from_this());
  // The mail goes to the account signed in now: a stored name may belong to a former user, or be
  // missing after another application launched us.
  auto handler = hub->tessaraAccountHandler();
  const std::string account = hub->isSignIn() && handler ? handler->strAccount() : std::string();
  if (account.empty()) {
    myUIString::sharedInstance()->errorAlert(localizedString("failed_title"),
                                             localizedString("lr_email_no_signed_in_account"),
                                             std::weak_ptr<AlertViewDelegate>(self), kTagNotice);
    return;
  }
  // The two arrays belong together by position: one camera number, one settings object. The answer
  // arrives in onTessaraAccountDidReceiveData.
  hub->setDeviceServiceStatus(Value::array({number()}), Value::array({Value{{"email", "1"}, {"account", account}}}),
                              std::weak_ptr<TessaraAccountDelegate>(self));
}

void EventTriggerSettingTableViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  if (data.event == kAccountServiceSet) {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<LocalRecordingSuccessViewController>(), true);
  } else if (data.event == kAccountServiceFailed) {
    myUIString::sharedInstance()->errorAlert(
        "", data.strMessage,
        std::weak_ptr<AlertViewDelegate>(
            std::static_pointer_cast<EventTriggerSettingTableViewController>(shared_from_this())),
        kTagNotice);
  }
}

void EventTriggerSettingTableViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  alert.dismissWithClickedButtonIndex(index, true);
}
