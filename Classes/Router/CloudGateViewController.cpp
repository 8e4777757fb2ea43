/*
 * Runs the page of one router: a header with its picture, rates and Wi-Fi state above a table
 * whose rows open the client, e-mail, Internet and LAN pages. The router's record comes in as page
 * arguments, fetch() asks the hub for the configuration, and the answer arrives in
 * onRouterDidReceiveData as a routerDataPool, which the rows, the rates and the opened pages then
 * share. Changes wait in the pool's postCGIDictionary until they are applied with a reboot or
 * discarded, and leaving or rebooting while some wait asks first. The answers to these questions
 * meet in alertViewClickedButtonAtIndex, which tells them apart by tag.
 */
#include "CloudGateViewController.h"

#include <cstdio>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "LANInfo.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

// Marks the picture inside routerImage_, so that a later viewDidLoad can find the old one and
// remove it.
constexpr int64_t kRouterImageTag = 999;
constexpr int64_t kTagActionSheet = 1;
constexpr double kHeaderHeight = 112;
const Color kCellBackground = Color::rgba(240 / 255.0, 240 / 255.0, 240 / 255.0, 1);

using platform::L;

std::string onOff(bool on) {
  return L(on ? "STAUTS_ON" : "STATUS_OFF");
}

std::shared_ptr<Label> rateLabel(Rect frame, double size, bool bold) {
  auto l = std::make_shared<Label>(frame);
  l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
  l->setTextColor(Color::rgba(0.21, 0.30, 0.39, 1));
  l->setBackgroundColor(Color::clear());
  return l;
}

}  // namespace

// The handlers given to the buttons, the panel and the timer hold the controller weakly, so this
// runs even while they are still set. A backTimer_ of 0 means that the timer has already fired and
// there is nothing to cancel.
CloudGateViewController::~CloudGateViewController() {
  NotificationCenterHandler::sharedInstance().removeObserver(this, "jumpToList");
  NotificationCenterHandler::sharedInstance().removeObserver(this, "reconnect");
  if (backTimer_) platform::RunLoop::main().cancel(backTimer_);
}

// Has to run before viewDidLoad, which reads router_ for the menu, the picture and the fetch.
// Arguments or a "routerData" entry that are no object become an empty object, so the later key
// lookups on router_ stay valid.
void CloudGateViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  router_ = arguments_.value("routerData", Value::object());
  if (!router_.is_object()) router_ = Value::object();
  setTitle(platform::stringValue(router_, "name"));
}

// Exact, case-sensitive match. features_ is filled by fetch(), and entries that are not strings
// are skipped.
bool CloudGateViewController::hasFeature(const std::string& name) const {
  if (!features_.is_array()) return false;
  for (const auto& f : features_)
    if (f.is_string() && f.get<std::string>() == name) return true;
  return false;
}

void CloudGateViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  const double w = b.width(), h = b.height();
  auto root = std::make_shared<View>(Rect{0, 0, w, h});
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);

  auto header = std::make_shared<View>(Rect{0, 0, w, kHeaderHeight});
  header->setBackgroundColor(Color::rgba(0.93, 0.94, 0.96, 1));
  header->setAutoresizingMask(FlexibleWidth);
  root->addSubview(header);
  routerImage_ = std::make_shared<View>(Rect{12, 16, 80, 80});
  routerImage_->setBackgroundColor(Color::clear());
  header->addSubview(routerImage_);
  // Upload over download, each a rate in bold and its unit; a tap anywhere on them refreshes.
  upload_ = rateLabel({126, 22, 60, 28}, 22, true);
  upload_->setTextAlignment(TextAlignment::Right);
  uploadUnit_ = rateLabel({188, 28, 40, 20}, 13, false);
  download_ = rateLabel({126, 62, 60, 28}, 22, true);
  download_->setTextAlignment(TextAlignment::Right);
  downloadUnit_ = rateLabel({188, 68, 40, 20}, 13, false);
  auto upArrow = std::make_shared<ImageView>(platform::ui::Image::named("routermenu_upload"));
  upArrow->setFrame({104, 26, 20, 20});
  auto downArrow = std::make_shared<ImageView>(platform::ui::Image::named("routermenu_download"));
  downArrow->setFrame({104, 66, 20, 20});
  for (const auto& v : std::vector<std::shared_ptr<View>>{upArrow, downArrow, upload_, uploadUnit_, download_,
                                                          downloadUnit_})
    header->addSubview(v);
  // Added after the arrows and labels, so it lies over them and gets the touch. It has no title or
  // image of its own and leaves them visible.
  rates_ = Button::buttonWithType(ButtonType::Custom);
  rates_->setFrame({100, 16, 112, 80});
  rates_->setTestId("router-rates");
  header->addSubview(rates_);
  wifiImage_ = std::make_shared<ImageView>(platform::ui::Image::named("routermenu_status_dead"));
  wifiImage_->setFrame({w - 68, 10, 44, 44});
  wifiImage_->setAutoresizingMask(FlexibleLeftMargin);
  wifiImage_->setTestId("router-wifi-state");
  header->addSubview(wifiImage_);

  // The rows reach the bottom: the Reset / Apply panel slides in over them, the Reboot button
  // stays in the header beside the Wi-Fi state.
  table_ = std::make_shared<TableView>(Rect{0, kHeaderHeight, w, h - kHeaderHeight}, TableViewStyle::Plain);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setTestId("router-rows");
  root->addSubview(table_);

  reboot_ = Button::buttonWithType(ButtonType::RoundedRect);
  // Placed from the right edge: at a width of 320 it spans x 238 to 310. The flexible left margin
  // keeps that 10 point gap when the header grows wider.
  reboot_->setFrame({w - 82, 60, 72, 40});
  reboot_->setAutoresizingMask(FlexibleLeftMargin);
  reboot_->setTitle(L("UI_BTN_REBOOT"), StateNormal);
  reboot_->setTitle(L("UI_BTN_REBOOT"), StateHighlighted);
  reboot_->setTitleColor(Color::rgba(0.21, 0.30, 0.39, 1), StateNormal);
  reboot_->setTitleColor(Color::gray(), StateDisabled);
  reboot_->setBackgroundColor(Color::rgba(0.91, 0.93, 0.95, 1));
  // Stays off until a pool has arrived, because onRouterDidReceiveData is what enables it.
  reboot_->setEnabled(false);
  reboot_->setTestId("router-reboot");
  header->addSubview(reboot_);
  setView(root);
}

void CloudGateViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<CloudGateViewController>(shared_from_this());
  // The controller owns the buttons and the panel, and they own these handlers. A strong reference
  // in a handler would close the circle and keep the page alive after it is popped.
  std::weak_ptr<CloudGateViewController> weak = self;
  navigationItem().setHidesBackButton(true);
  back_ = UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onBack();
  });
  navigationItem().setLeftBarButtonItem(back_);
  // Back stays off during the first fetch. It comes on again with the router's data, with the
  // timer below, or with a "reconnect" notification.
  setBackEnabled(false);
  // A fetch that never answers must not hold the user on the page.
  backTimer_ = platform::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kBackEnableSeconds)),
      [weak] {
        if (auto s = weak.lock()) {
          // Cleared first, so that the destructor doesn't cancel a timer that has already run.
          s->backTimer_ = 0;
          s->setBackEnabled(true);
        }
      });
  // The menu of the router's other applications, when it has any besides this one.
  bool other = false;
  // The app's own bundle name is compared with the router's "app" list. A list holding just this
  // name gives no menu button, while one more name in it, or a list without this name, does.
  const std::string own = platform::app::infoString("CFBundleName");
  if (router_.contains("app") && router_.at("app").is_array())
    for (const auto& a : router_.at("app"))
      if (a.is_string() && a.get<std::string>() != own) other = true;
  if (other) {
    auto normal = platform::ui::Image::named("devicelist_camera_menu_button_normal");
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setImage(normal, StateNormal);
    button->setImage(platform::ui::Image::named("devicelist_camera_menu_button_focus"), StateHighlighted);
    // Without the picture there is no size to take, so the button falls back to 44 by 44.
    button->setFrame({0, 0, normal ? normal->size().width : 44, normal ? normal->size().height : 44});
    button->addTarget(this, [weak](Control&) {
      auto s = weak.lock();
      auto nav = s ? s->navigationController() : nullptr;
      if (!nav) return;
      auto menu = HubPages::make("DeviceMenuViewController");
      if (auto page = std::dynamic_pointer_cast<ArgumentsPage>(menu))
        page->setPageArguments(Value{{"nibName", "DeviceMenuViewController"}, {"tessaraDevice", s->router_}});
      nav->pushViewController(menu, true);
    }, TouchUpInside);
    menu_ = std::make_shared<BarButtonItem>(button);
    menu_->setEnabled(false);
    navigationItem().setRightBarButtonItem(menu_);
  }
  reboot_->addTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickRebootButton();
  }, TouchUpInside, "onClickRebootButton:");
  rates_->addTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->getDownload();
  }, TouchUpInside, "getDownload:");
  // The panel reports the title of the pressed button, and onPanelButton compares it with the
  // localized text. The keys here and there must therefore stay the same.
  panel_ = ControlPanel::initWithButtonTitle({L("UI_BTN_RESET"), L("UI_BTN_APPLY")}, [weak](const std::string& t) {
    if (auto s = weak.lock()) s->onPanelButton(t);
  });
  // The router's picture, replacing one of an earlier load.
  if (auto old = routerImage_->viewWithTag(kRouterImageTag)) old->removeFromSuperview();
  auto picture = std::make_shared<AsyncImageView>(Rect{0, 0, 80, 80});
  picture->setTag(kRouterImageTag);
  routerImage_->addSubview(picture);
  const std::string image = platform::stringValue(router_, "image");
  if (!image.empty()) picture->loadImageFromURL(image, nullptr, true);
  table_->setDataSource(self);
  table_->setDelegate(self);
  NotificationCenterHandler::sharedInstance().addObserver(self, &CloudGateViewController::onJumpToList, "jumpToList");
  NotificationCenterHandler::sharedInstance().addObserver(self, &CloudGateViewController::onReconnect, "reconnect");
  showRates();
  // Comes last because the answer works on panel_, menu_ and the table, which have to be set up by
  // then.
  fetch();
}

// Takes the router's number and features from its record and asks the hub for the configuration.
// number_ is set here and used by the later calls for rates, applying and closing, so this must
// run before them. A missing "feature" list counts as empty, and without a hub nothing is
// requested.
void CloudGateViewController::fetch() {
  number_ = platform::stringValue(router_, "korvono");
  features_ = router_.contains("feature") && router_.at("feature").is_array() ? router_.at("feature") : Value::array();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->setExecutingTimeoutMessage(L("MAINTIMER_EXPIRE"));
  hub->routerGetConfiguration(number_, features_, std::dynamic_pointer_cast<RouterDelegate>(shared_from_this()));
}

// Also runs on the return from a row's page. That page worked on the same pool, so this is where a
// change made there brings in the Reset / Apply panel and where the rows pick up their new
// details.
void CloudGateViewController::viewWillAppear(bool) {
  setTitle(platform::stringValue(router_, "name"));
  Application::shared().setIdleTimerDisabled(true);
  if (hasWaitingEntries()) {
    if (!panel_->isShow()) panel_->fadeIn(view());
  } else if (panel_->isShow()) {
    panel_->fadeOut();
  }
  table_->reloadData();
}

// Tells being covered from being left. When a row's page is pushed, this controller is still in
// the navigation stack and the router stays open for it. When this page is popped, or there is no
// navigation controller, the hub closes the router.
void CloudGateViewController::viewWillDisappear(bool) {
  auto nav = navigationController();
  bool onStack = false;
  if (nav)
    for (const auto& vc : nav->viewControllers()) onStack = onStack || vc.get() == this;
  if (onStack && !isMovingFromParentViewController()) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->routerClose(number_);
}

// The one test for unsent changes, used by the panel, the back button and the reboot question. No
// pool counts as no changes.
bool CloudGateViewController::hasWaitingEntries() const {
  return pool_ && pool_->postCGIDictionary.is_object() && !pool_->postCGIDictionary.empty();
}

void CloudGateViewController::setBackEnabled(bool on) {
  if (back_) back_->setEnabled(on);
}

std::string CloudGateViewController::uploadText() const {
  return upload_->text() + " " + uploadUnit_->text();
}

std::string CloudGateViewController::downloadText() const {
  return download_->text() + " " + downloadUnit_->text();
}

// Before the first pool, or for a key without text, the rates read "-" and their units stay blank.
void CloudGateViewController::showRates() {
  const Value net = pool_ ? pool_->netDictionary : Value::object();
  auto get = [&](const char* key, const char* none) {
    const std::string t = platform::stringValue(net, key);
    return t.empty() ? std::string(none) : t;
  };
  upload_->setText(get("uploadSpeed", "-"));
  uploadUnit_->setText(get("uploadSpeedUnit", ""));
  download_->setText(get("downloadSpeed", "-"));
  downloadUnit_->setText(get("downloadSpeedUnit", ""));
}

void CloudGateViewController::onRouterDidReceiveData(const RouterResponseData& data) {
  // Counts as a refusal just while an apply is under way. At any other time 0x104 falls through to
  // the check for 0x100 below and is ignored.
  if (data.event == 0x104 && applying_) {
    // The router did not take the changes (the hub said so): they are still here for another try.
    applying_ = false;
    setBackEnabled(true);
    if (hasWaitingEntries()) {
      panel_->fadeOutWithAnimated(false);
      panel_->fadeIn(view());
    }
    table_->reloadData();
    return;
  }
  if (data.event != 0x100) return;
  // The pointer form of any_cast gives null for a payload of another type instead of throwing, so
  // such an answer is dropped here together with an empty pool pointer.
  const auto* pool = std::any_cast<std::shared_ptr<routerDataPool>>(&data.data);
  if (!pool || !*pool) return;
  // Compares the pointers, not the contents. A different pool object is a new read and renews the
  // restore copies below. The same object delivered again leaves them alone, so Reset still goes
  // back to the state first read. This must be worked out before pool_ is overwritten.
  const bool fullRead = *pool != pool_;
  pool_ = *pool;
  connType_ = data.connType;
  showRates();
  // Bit 1 stands for lanDictionary and bit 2 for lan5gDictionary, and either one is enough for the
  // "alive" picture. From 0, an "f_enable" of "1" in lan5gDictionary alone gives 2, which shows as
  // alive.
  if (platform::stringValue(pool_->lanDictionary, "f_enable") == "1") wifiMask_ |= 1;
  if (platform::stringValue(pool_->lan5gDictionary, "f_enable") == "1") wifiMask_ |= 2;
  wifiImage_->setImage(
      platform::ui::Image::named(wifiMask_ != 0 ? "routermenu_status_alive" : "routermenu_status_dead"));
  if (fullRead) {
    restoreNoti_ = pool_->notiDictionary;
    restoreNet_ = pool_->netDictionary;
    restoreLan_ = pool_->lanDictionary;
    restoreLan5g_ = pool_->lan5gDictionary;
  }
  reboot_->setEnabled(true);
  setBackEnabled(true);
  if (menu_) menu_->setEnabled(true);
  table_->reloadData();
}

// Refreshes the rates from the router. A tap before the first pool does nothing, since the first
// fetch is still to be answered.
void CloudGateViewController::getDownload() {
  if (!pool_) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->routerGetInternet(number_, std::dynamic_pointer_cast<RouterDelegate>(shared_from_this()));
}

// Works together with rowKind: with "Internet" and "Basic" the rows are Clients, Email, Internet,
// Lan. Without "Internet" there are three and the last is Lan; with "Internet" but no "Basic" the
// third and last is Internet.
int64_t CloudGateViewController::rowCount() const {
  return hasFeature("Internet") && hasFeature("Basic") ? 4 : 3;
}

CloudGateViewController::Row CloudGateViewController::rowKind(int64_t row) const {
  switch (row) {
    case 0:
      return Row::Clients;
    case 1:
      return Row::Email;
    // Row 2 is the one that shifts. Row 3 exists just when "Internet" is present, so Lan never
    // appears twice.
    case 2:
      return hasFeature("Internet") ? Row::Internet : Row::Lan;
    default:
      return Row::Lan;
  }
}

std::string CloudGateViewController::rowTitle(int64_t row) const {
  switch (rowKind(row)) {
    case Row::Clients:
      return L("ROUTERDEVICEVC_CONNECTED_DEVICE");
    case Row::Email:
      return L("ROUTERDEVICEVC_EMAIL_NOTIFICATION");
    case Row::Internet:
      return L("ROUTERDEVICEVC_INTERNET");
    case Row::Lan:
      return L("ROUTERDEVICEVC_LAN");
  }
  return {};
}

std::string CloudGateViewController::rowDetail(int64_t row) const {
  // Lets the rows be drawn before the router has answered: the code below reads from this empty
  // pool instead of testing pool_ at each step.
  const routerDataPool empty;
  const routerDataPool& p = pool_ ? *pool_ : empty;
  const std::string ssidLabel = L("ROUTERNEWSETTINGVC_CELL_SSID");
  switch (rowKind(row)) {
    case Row::Clients: {
      // Counts group 1, the connected clients, and no others. Clients of groups 1, 1, 4 and 2 give
      // a count of 2.
      int count = 0;
      if (p.connDictionary.is_array())
        for (const auto& c : p.connDictionary)
          if (c.is_object() && c.contains("group") && platform::intValue(c.at("group")) == 1) ++count;
      return std::to_string(count) + " " + L("ROUTERDEVICEVC_CELL_DEVICES");
    }
    case Row::Email: {
      const std::string from = platform::stringValue(p.emailDictionary, "email_from_email_addr");
      // A waiting notification change counts as what the router will have.
      const Value* opts = &p.notiDictionary;
      if (p.postCGIDictionary.is_object() && p.postCGIDictionary.contains("logopt") &&
          p.postCGIDictionary.at("logopt").is_object())
        opts = &p.postCGIDictionary.at("logopt");
      // One of the three options is enough: 1, 0 and 0 add up to 1 and show as on, provided there
      // is a sender address. An address that reads "(null)" counts as none.
      int64_t sum = 0;
      for (const char* k : {"log_userloginfo", "log_wirelesswarn", "log_fwupgrade"})
        sum += platform::intValueOf(platform::stringValue(*opts, k));
      const bool on = !from.empty() && from != "(null)" && sum >= 1;
      return L("ROUTERDEVICEVC_CELL_EMAIL_NOTIFICATION") + " " + onOff(on);
    }
    case Row::Internet: {
      const std::string ip = platform::stringValue(p.netDictionary, "Ip_address");
      // This flag is compared with "true", while the "f_enable" flags of the LAN dictionaries are
      // compared with "1".
      const std::string remote = L("ROUTERDEVICEVC_REMOTE_WEB_ACCESS") + " " +
                                 onOff(platform::stringValue(p.netDictionary, "server_allow_wan_http") == "true");
      // Without an address the line is left out altogether, so the detail doesn't start with a
      // blank line.
      return ip.empty() ? remote : ip + "\n" + remote;
    }
    case Row::Lan: {
      const std::string routerIp = platform::stringValue(p.lanDictionary, "router_ip");
      const std::string ssid = platform::stringValue(p.lanDictionary, "f_ssid");
      const bool has24 = p.lanDictionary.is_object() && p.lanDictionary.contains("f_ssid");
      // "5G" is tested first because it shows both bands, so a router with "5G" and "2.4G" gets
      // the two-band text. The 5GHz line keeps its label even when lan5gDictionary has no
      // "f_ssid".
      if (hasFeature("5G")) {
        const bool has5 = p.lan5gDictionary.is_object() && p.lan5gDictionary.contains("f_ssid");
        const std::string line = routerIp + "\n2.4GHz " + ssidLabel + ": " + ssid + "\n5GHz " + ssidLabel + ":";
        return has5 ? line + " " + platform::stringValue(p.lan5gDictionary, "f_ssid") : line;
      }
      if (hasFeature("2.4G")) {
        if (has24) return routerIp + "\n" + ssidLabel + ": " + ssid;
        // No "f_ssid" has been read, so the address comes from the router's own record instead of
        // the pool, and the network name stays blank.
        return platform::stringValue(router_, "LocalIp") + "\n" + ssidLabel + ":";
      }
      return routerIp + "\n ";
    }
  }
  return {};
}

std::shared_ptr<TableViewCell> CloudGateViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Title and detail wrap over as many lines as they need, so the cell lays them out itself.
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->setBackgroundColor(kCellBackground);
  // 15 points of left margin and 33 kept free on the right: a 320 point table leaves 272 for the
  // text. heightForRowAtIndexPath must measure with the same width and fonts, or the wrapped text
  // no longer fits its row.
  const double width = tv.bounds().width() - 15 - 33;
  const std::string title = rowTitle(ip.row), detail = rowDetail(ip.row);
  const double titleHeight = UILabel_AutoHeight::heightForFont(Font::systemFont(18), static_cast<float>(width), title);
  const double detailHeight =
      UILabel_AutoHeight::heightForFont(Font::boldSystemFont(13), static_cast<float>(width), detail);
  auto titleLabel = std::make_shared<Label>(Rect{15, 22, width, titleHeight});
  titleLabel->setFont(Font::systemFont(18));
  titleLabel->setNumberOfLines(0);
  titleLabel->setText(title);
  titleLabel->setBackgroundColor(Color::clear());
  auto detailLabel = std::make_shared<Label>(Rect{15, 22 + titleHeight + 4, width, detailHeight});
  detailLabel->setFont(Font::boldSystemFont(13));
  detailLabel->setTextColor(Color::darkGray());
  detailLabel->setNumberOfLines(0);
  detailLabel->setText(detail);
  detailLabel->setBackgroundColor(Color::clear());
  cell->contentView()->addSubview(titleLabel);
  cell->contentView()->addSubview(detailLabel);
  return cell;
}

// The 50 covers the 22 above the title, the 4 between the labels and 24 below the detail. A title
// of 22 and a detail of 16 give 88, and the detail ends at 22 + 22 + 4 + 16 = 64.
double CloudGateViewController::heightForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Measured at the cell's width less the disclosure indicator's.
  const float width = static_cast<float>(tv.bounds().width() - 15 - 33);
  return UILabel_AutoHeight::heightForFont(Font::systemFont(18), width, rowTitle(ip.row)) + 50 +
         UILabel_AutoHeight::heightForFont(Font::boldSystemFont(13), width, rowDetail(ip.row));
}

std::shared_ptr<View> CloudGateViewController::viewForFooterInSection(TableView&, int64_t) {
  return std::make_shared<View>();
}

void CloudGateViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  openRow(ip.row);
}

// Opens the page of a row and hands it the pool itself, so what the page changes is seen here on
// return. Before the first pool a tap opens nothing.
void CloudGateViewController::openRow(int64_t row) {
  auto nav = navigationController();
  if (!nav || !pool_) return;
  std::shared_ptr<ViewController> page;
  switch (rowKind(row)) {
    case Row::Clients:
      page = HubPages::make("ClientTableViewController");
      if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page))
        a->setPageArguments(Value{{"korvono", number_}, {"bNeedUpdate", true}});
      break;
    case Row::Email:
      page = HubPages::make("EventNotificationView");
      if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page)) a->setPageArguments(Value{{"korvono", number_}});
      break;
    case Row::Internet:
      page = HubPages::make("InternetView");
      break;
    case Row::Lan: {
      auto lan = std::make_shared<LANInfo>();
      // 3 for a router with "5G", else 2 with "2.4G", else 1, in the same order of tests as the
      // LAN row's detail.
      lan->setLanConnectType(hasFeature("5G") ? 3 : hasFeature("2.4G") ? 2 : 1);
      // A connType_ of 3 makes both bands read-only on the LAN page. The value comes from the
      // latest 0x100 answer.
      lan->setBEditable(connType_ != 3);
      lan->setB5gEditable(connType_ != 3);
      page = lan;
      break;
    }
  }
  // The pool is set before the push, so the page has it by the time its view loads. Pages that
  // don't take a pool are passed over by the cast.
  if (auto r = std::dynamic_pointer_cast<RouterPoolPage>(page)) r->setRouterPool(pool_, number_);
  if (page) nav->pushViewController(page, true);
}

// Asks with an action sheet whose "yes" leads to applyAndReboot with the waiting entries left in
// place. Both uses share one tag because they want the same action: Apply sends the entries, and a
// plain reboot has none.
void CloudGateViewController::askYesNo(const std::string& titleKey) {
  auto sheet = std::make_shared<ActionSheet>(L(titleKey.c_str()), std::dynamic_pointer_cast<AlertViewDelegate>(
                                                                       shared_from_this()),
                                             L("UI_BTN_NO"), std::nullopt, std::vector<std::string>{L("UI_BTN_YES")});
  sheet->setTag(kTagActionSheet);
  sheet->showInView(view().get());
}

void CloudGateViewController::onPanelButton(const std::string& title) {
  if (title == L("UI_BTN_APPLY")) {
    panel_->fadeOut();
    askYesNo("ROUTER_REBOOT");
  } else {
    // A back press that was answered with "no" leaves the flag set. Without this line a later
    // Reset would leave the page instead of restoring the values.
    backPressed_ = false;
    myUIString::sharedInstance()->errorAlert("", L("ROUTER_NO_APPLY"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagDiscard);
  }
}

// Picks the question from two facts. With neither suspects nor waiting entries it is the plain
// action sheet. The other three cases are alerts, and "yes" to them empties the waiting entries
// before the reboot, so each needs its own text and tag.
void CloudGateViewController::onClickRebootButton() {
  // Suspect devices of the pool's own group are named in the question: a restart lets them try again.
  const bool suspects = pool_ && (pool_->suspectDictionary.is_array() || pool_->suspectDictionary.is_object()) &&
                        !pool_->suspectDictionary.empty();
  const bool waiting = hasWaitingEntries();
  if (suspects) {
    myUIString::sharedInstance()->errorAlert("", L(waiting ? "ROUTER_NO_APPLY_SUSPECT" : "ROUTER_APPLY_SUSPECT"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             waiting ? kTagSuspectsWithEntries : kTagSuspects);
    return;
  }
  if (!waiting) {
    askYesNo("ROUTER_APPLY_AND_REBOOT");
    return;
  }
  myUIString::sharedInstance()->errorAlert("", L("ROUTER_NO_APPLY_AND_REBOOT"),
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           kTagDiscardAndReboot);
}

// Leaves at once when nothing waits. Otherwise the flag makes a "yes" to the discard question pop
// the page, where the same question from the Reset button restores the values.
void CloudGateViewController::onBack() {
  if (hasWaitingEntries()) {
    backPressed_ = true;
    myUIString::sharedInstance()->errorAlert("", L("ROUTER_NO_APPLY"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagDiscard);
    return;
  }
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Hands the changes to the hub and has it restart the router. Back is off from here on, so the
// user can't leave while the router is being written, and comes back if the hub turns the call
// down or the router answers 0x104.
void CloudGateViewController::applyAndReboot() {
  setBackEnabled(false);
  myGoogleAnalyticsWrapper::sendEvent("Router_Setting", "Reboot",
                                      "Reboot, " + platform::stringValue(router_, "model") + ", " +
                                          platform::stringValue(router_, "hw_ver"),
                                      1);
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool accepted =
      hub && hub->routerApplySettingsAndReboot(number_, kRebootSeconds, nullptr,
                                               std::dynamic_pointer_cast<CountdownProgressDelegate>(shared_from_this()));
  if (accepted) {
    applying_ = true;  // until the router's answer: the count-down, or 0x104 with the changes kept
    return;
  }
  // Nothing went out: the entries stay for another try, and the user can leave.
  setBackEnabled(true);
  if (hasWaitingEntries()) {
    // The panel may still be sliding out for the question: it ends now and comes back.
    panel_->fadeOutWithAnimated(false);
    panel_->fadeIn(view());
  }
  myUIString::sharedInstance()->errorAlert("", L("ROUTER_APPLY_REFUSED"), {}, 2305);
}

// Undoes on screen what was chosen but not sent. Each client's "new_block" returns to its
// "ori_block", so a 1 chosen over an original 0 becomes 0 again, and a client without "ori_block"
// is left as it is. The four dictionaries return to the copies taken when this pool first arrived.
// The caller has already emptied postCGIDictionary.
void CloudGateViewController::restoreFromCopies() {
  if (!pool_) return;
  if (pool_->connDictionary.is_array())
    for (auto& c : pool_->connDictionary)
      if (c.is_object() && c.contains("ori_block")) c["new_block"] = c["ori_block"];
  pool_->notiDictionary = restoreNoti_.is_object() ? restoreNoti_ : Value::object();
  pool_->netDictionary = restoreNet_.is_object() ? restoreNet_ : Value::object();
  pool_->lanDictionary = restoreLan_.is_object() ? restoreLan_ : Value::object();
  pool_->lan5gDictionary = restoreLan5g_.is_object() ? restoreLan5g_ : Value::object();
  showRates();
  table_->reloadData();
}

void CloudGateViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // "UI_BTN_YES": an alert's second button, an action sheet's first (its cancel button is last).
  if (index != alert.firstOtherButtonIndex()) return;
  table_->setAllowsSelection(true);
  if (panel_->isShow()) panel_->fadeOut();
  // Must come before the entries are emptied below: this is the path that sends them.
  if (alert.tag() == kTagActionSheet) {
    applyAndReboot();
    return;
  }
  const bool reboot =
      alert.tag() == kTagDiscardAndReboot || alert.tag() == kTagSuspects || alert.tag() == kTagSuspectsWithEntries;
  if (alert.tag() != kTagDiscard && !reboot) return;
  // The tags left all mean discard. The entries go before applyAndReboot is called, so the restart
  // goes out without them, and before the page is left, so nothing is still waiting.
  if (pool_) pool_->postCGIDictionary = Value::object();
  if (reboot) {
    applyAndReboot();
  } else if (backPressed_) {
    backPressed_ = false;
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
  } else {
    restoreFromCopies();
  }
}

// The count-down hides nothing any more, so the status bar returns and the page is popped. Popping
// leads to viewWillDisappear, which closes the router at the hub.
void CloudGateViewController::didCountdownProgressFinished() {
  Application::shared().setStatusBarHidden(false);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void CloudGateViewController::onJumpToList(const platform::Notification&) {
  // Popping can release the last other reference to this page, and this one keeps it alive until
  // the method has returned.
  auto keep = shared_from_this();
  Application::shared().setStatusBarHidden(false);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void CloudGateViewController::onReconnect(const platform::Notification&) {
  // A new read makes a new pool: entries of the old one are gone with it.
  pool_.reset();
  setBackEnabled(true);
  // pool_ is null now, so whatever pool comes back differs from it and renews the restore copies.
  // Until then a tap on a row or on the rates does nothing.
  fetch();
}
