/*
 * Lets the user pick DHCP or static addresses and sends the choice to the device. Both routes edit
 * the shared deviceNetworkInfo_: tapping DHCP does so at once, while the static row opens an input
 * form whose handler stores the values after Done. Next passes a copy of the record to the hub,
 * and the rest runs from the hub's answers in onWCPDidReceiveData, which either start the
 * connectivity check, open the next page or show an error. internetType_ holds the chosen row, 0
 * or 1, and drives the check mark.
 */
#include "InternetTypeViewController.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/DeviceWirelessSettingViewController.h"
#include "Classes/Setup/InputFormViewController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

// Used for measuring the footer as well as for showing it, so that the height fits the text.
const char* const kFooter =
    "If you are not sure how you connect to the internet, or if you are not sure what settings to use, check with "
    "your internet service provider for details.";
const char* const kStaticTitle = "Static IP address";
// These serve as row labels and also as the keys by which the form's values are read back. Their
// order must match the list of defaults in openStaticForm, which is paired with them by index.
const char* const kFieldNames[] = {"IP Address", "Subnet", "Gateway", "Primary DNS", "Secondary DNS"};

// Used by the registered layout and by the fallback in loadView, which expects the table as a
// direct child of the page.
std::shared_ptr<View> internetTypePageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setBackgroundColor(Color::clear());
  table->setTestId("internet-type-table");
  v->addSubview(table);
  return v;
}

// Header and footer both take their side margins from here, so their widths change together.
double sidePadding() {
  return isPad() ? 192 : 10;
}

}  // namespace

// An empty nibName selects the built-in layout. The starting row is 1 when the record exists and
// has DHCP off, otherwise 0. It is read from the member because networkInfo has been moved from by
// then, which works since deviceNetworkInfo_ is declared before internetType_. The record is
// shared with the caller, who sees the edits made here.
InternetTypeViewController::InternetTypeViewController(std::string nibName, const DeviceWCPInfo& info,
                                                       std::shared_ptr<tsiDeviceNetInfo> networkInfo)
    : WCPDeviceBaseViewController(nibName.empty() ? std::string(kLayoutName) : std::move(nibName), info),
      deviceNetworkInfo_(std::move(networkInfo)),
      internetType_(deviceNetworkInfo_ && !deviceNetworkInfo_->dhcp() ? 1 : 0) {
  registerLayouts();
}

std::shared_ptr<InternetTypeViewController> InternetTypeViewController::initWithNibName(
    const std::string& nibName, const DeviceWCPInfo& info, std::shared_ptr<tsiDeviceNetInfo> networkInfo) {
  return std::make_shared<InternetTypeViewController>(nibName, info, std::move(networkInfo));
}

void InternetTypeViewController::registerLayouts() {
  if (!Layouts::has(kLayoutName))
    Layouts::registerLayout(kLayoutName, [](ViewController*) { return internetTypePageView(); });
}

// Works once a shared_ptr owns the page, as initWithNibName ensures; the constructor cannot use
// it.
std::shared_ptr<InternetTypeViewController> InternetTypeViewController::self() {
  return std::static_pointer_cast<InternetTypeViewController>(shared_from_this());
}

// A page without a table among its direct children leaves tableView_ null; viewDidLoad then sets
// up the buttons and stops.
void InternetTypeViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = internetTypePageView();
  setView(v);
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

void InternetTypeViewController::viewDidLoad() {
  setTitle("Internet type");
  // Held weakly in the button callbacks, so a tap that arrives after the page is gone has no
  // effect.
  std::weak_ptr<InternetTypeViewController> weak = self();
  auto& item = navigationItem();
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickBackButton();
  }));
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      platform::localizedString("UI_BTN_NEXT"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickNextButton();
      }));
  if (!tableView_) return;
  // Source and delegate are set before the reload, so that the rows, header and footer are asked
  // of this page.
  tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self()));
  tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self()));
  tableView_->reloadData();
}

unsigned InternetTypeViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

// The unchosen row gets a wide space (U+2001) in place of the check mark, which keeps the two
// names roughly aligned. With internetType_ 1, row 0 is unmarked and row 1 carries the mark.
std::string InternetTypeViewController::rowText(int64_t row) const {
  const bool chosen = static_cast<uint64_t>(row) == internetType_;
  return std::string(chosen ? "\u2713" : "\u2001") + " " + (row == 0 ? "DHCP" : kStaticTitle);
}

std::shared_ptr<TableViewCell> InternetTypeViewController::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->textLabel()->setText(rowText(ip.row));
  // The arrow marks the static row as the one that opens another page.
  cell->setAccessoryType(ip.row == 1 ? TableViewCellAccessory::DisclosureIndicator
                                     : TableViewCellAccessory::None);
  cell->setTestId(ip.row == 0 ? "internet-type-dhcp" : "internet-type-static");
  return cell;
}

double InternetTypeViewController::heightForHeaderInSection(TableView& tv, int64_t) {
  // The table's own section-header height (asking the table's default would ask this page's
  // header view, which asks this height).
  return tv.sectionHeaderHeight() > 0 ? tv.sectionHeaderHeight() : 30;
}

// The text is fixed and does not follow later checks. The label is inset by the side padding plus
// 10 on both sides: in a phone table 320 wide it starts at 20 and is 280 wide.
std::shared_ptr<View> InternetTypeViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  auto label = std::make_shared<Label>(
      Rect{sidePadding() + 10, 0, tv.bounds().width() - 2 * sidePadding() - 20, heightForHeaderInSection(tv, section)});
  label->setText("Internet connection: Fail");
  label->setTextColor(Color::rgba(0.75, 0, 0));
  label->setFont(Font::boldSystemFont(13));
  label->setBackgroundColor(Color::clear());
  label->setTestId("internet-type-header");
  auto holder = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), heightForHeaderInSection(tv, section)});
  holder->addSubview(label);
  return holder;
}

// Wrapped text height plus 5 points above and below. The width must equal the label's width in
// viewForFooterInSection, or the lines would break differently from what was measured: 300 for a
// phone table 320 wide.
double InternetTypeViewController::heightForFooterInSection(TableView& tv, int64_t) {
  return UILabel_AutoHeight::heightForFont(Font::systemFont(11),
                                           static_cast<float>(tv.bounds().width() - 2 * sidePadding()), kFooter) +
         10;
}

std::shared_ptr<View> InternetTypeViewController::viewForFooterInSection(TableView& tv, int64_t section) {
  const double height = heightForFooterInSection(tv, section);
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), height});
  auto label = std::make_shared<Label>(Rect{sidePadding(), 5, tv.bounds().width() - 2 * sidePadding(), height - 10});
  label->setText(kFooter);
  // Zero lifts the line limit, so the text can wrap to the height measured for it.
  label->setNumberOfLines(0);
  label->setFont(Font::systemFont(11));
  label->setTextColor(Color::rgba(0.4, 0.4, 0.4));
  label->setTextAlignment(TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  label->setTestId("internet-type-footer");
  footer->addSubview(label);
  return footer;
}

// DHCP takes effect on the tap, and the reload moves the check mark. For the static row nothing
// changes yet: the mark stays where it is until the form hands over its values.
void InternetTypeViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row == 0) {
    internetType_ = 0;
    if (deviceNetworkInfo_) deviceNetworkInfo_->setDhcp(true);
    tv.reloadData();
  } else if (ip.row == 1) {
    openStaticForm();
  }
}

void InternetTypeViewController::openStaticForm() {
  auto nav = navigationController();
  // Without a record there is nowhere to store the addresses, so the form is not opened. The
  // handler below relies on this test when it uses deviceNetworkInfo_ directly.
  if (!nav || !deviceNetworkInfo_) return;
  // The form's handler holds this page weakly, and does nothing if the page is gone by the time it
  // runs.
  std::weak_ptr<InternetTypeViewController> weak = self();
  auto form = InputFormViewController::initWithFieldName(
      {kFieldNames[0], kFieldNames[1], kFieldNames[2], kFieldNames[3], kFieldNames[4]}, true,
      [weak](const std::optional<InputFormViewController::Form>& values) {
        auto s = weak.lock();
        if (!s) return;
        // Runs for Done and Back alike, since removing the form is the handler's task. The values
        // can still be read after the pop: they belong to the form's click method, which is still
        // running.
        if (auto n = s->navigationController()) n->popViewControllerAnimated(true);
        // Back hands over no values, so the earlier choice and addresses stay as they were.
        if (!values) return;
        auto value = [&](const char* key) {
          auto it = values->find(key);
          return it == values->end() ? std::string() : it->second;
        };
        // Reached after formCheck has accepted the form, so the type, the DHCP flag and the five
        // addresses change together and a refused form alters none of them.
        s->internetType_ = 1;
        s->deviceNetworkInfo_->setDhcp(false);
        s->deviceNetworkInfo_->setStaticIP(value(kFieldNames[0]));
        s->deviceNetworkInfo_->setStaticNetmask(value(kFieldNames[1]));
        s->deviceNetworkInfo_->setStaticGateway(value(kFieldNames[2]));
        s->deviceNetworkInfo_->setFirDNS(value(kFieldNames[3]));
        s->deviceNetworkInfo_->setSecDNS(value(kFieldNames[4]));
        if (s->tableView_) s->tableView_->reloadData();
      });
  // The fields start with the addresses the record holds now. They must be set before the push,
  // because the form copies its defaults when its view loads.
  const auto& n = *deviceNetworkInfo_;
  form->arFieldDefaultValue = {n.curIP(), n.curNetmask(), n.curGateway(), n.curFirDNS(), n.curSecDNS()};
  // The device takes what it is given: only well-formed addresses in one subnet leave the form.
  form->formCheck = [](const InputFormViewController::Form& f) {
    // Looks up a value by field name and gives an empty text for a missing one, which the check
    // refuses except for the second DNS.
    auto v = [&](const char* key) {
      auto it = f.find(key);
      return it == f.end() ? std::string() : it->second;
    };
    return staticaddress::check(v(kFieldNames[0]), v(kFieldNames[1]), v(kFieldNames[2]), v(kFieldNames[3]),
                                v(kFieldNames[4]));
  };
  form->setTitle(kStaticTitle);
  nav->pushViewController(form, true);
}

// Sends a copy of the record, so later taps on this page cannot change what the hub was given. The
// page does not move on here; the answer comes to onWCPDidReceiveData through the weak delegate.
void InternetTypeViewController::onClickNextButton() {
  if (!deviceNetworkInfo_) return;
  TessaraGlobalHandler::sharedInstance()->setDevice(
      deviceWCPInfo(), std::shared_ptr<const tsiDeviceNetInfo>(std::make_shared<tsiDeviceNetInfo>(*deviceNetworkInfo_)),
      std::weak_ptr<WCPDelegate>(self()));
}

void InternetTypeViewController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Carries on from Next one answer at a time. Event 265 starts the connectivity check with this
// page as delegate again, so that its answer comes back here too; 261 opens the wireless settings
// page. Events 262 and 266 show the message that came with them and leave the page in place, so
// the user can change the choice and press Next again. Other events are ignored.
void InternetTypeViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  switch (data.event) {
    case 265:
      hub->checkDeviceInternetConnectivity(deviceWCPInfo(), 10, std::weak_ptr<WCPDelegate>(self()));
      return;
    case 261:
      if (auto nav = navigationController())
        nav->pushViewController(
            DeviceWirelessSettingViewController::initWithNibName("DeviceWirelessSettingViewController", deviceWCPInfo()),
            true);
      return;
    case 262:
    case 266:
      myUIString::sharedInstance()->errorAlert("", data.strMessage, {}, kTagError);
      return;
    default:
      return;
  }
}
