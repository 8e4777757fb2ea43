/*
 * Builds the cloud recording camera page and carries a user's choices from table rows to one
 * service request at the hub. Camera records shared with the list data object hold the ticks and
 * plans; the subscribe rows are redrawn from those records after a change. Ticking a camera there
 * opens the plan picker, which works on the same record through its list index and reports back
 * through a handler. Both list modes turn ticked records into service entries with
 * getSelectedDevArray, and the reply arrives in onRecordingDidReceiveData. The layout has to be
 * loaded before viewDidLoad, since its builder fills the page's view members.
 */
#include "DuduvEDISelectCam.h"

#include <cstdio>
#include <mutex>

#include "Classes/Core/ConsentPage.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "DuduvEDIDeactivateData.h"
#include "DuduvEDILearnMoreViewController.h"
#include "RecordingIntroductionViewer.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// The pattern must take exactly one double. Output beyond 63 characters is cut off by snprintf
// rather than written past the buffer.
std::string format(const char* pattern, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

// "%@" of a localised pattern filled with a text.
std::string fill(std::string pattern, const std::string& text) {
  // Replaces the first placeholder and no later one; a pattern without a placeholder comes back
  // unchanged and the text is dropped. "%@ $ 4.99" with "Monthly" gives "Monthly $ 4.99".
  if (auto at = pattern.find("%@"); at != std::string::npos) pattern.replace(at, 2, text);
  return pattern;
}

// Makes a new view on each call, so covers in different rows do not have to share one.
std::shared_ptr<ImageView> noIcon() {
  auto v = std::make_shared<ImageView>(Image::named("a_d_no_icon"));
  v->setFrame({0, 0, 60, 60});
  return v;
}

}  // namespace

// ---- plan texts ----

std::string cnvrPlanText(int64_t planType) {
  // Plan types other than 1 and 2 read as the free plan, so an unknown number such as 7 shows the
  // same text as 0.
  return localizedString(planType == 1 ? "CNVR_EVENT_TRIGGER" : planType == 2 ? "CNVR_CONTINUE_7DAYS" : "CNVR_PLAN_FREE");
}

// The prices are written into the patterns and again as numbers in cnvrMonthlyAmount; change both
// together, or the row and the total will disagree.
std::string cnvrCostText(int64_t billingCycle) {
  if (billingCycle == 0) return fill("%@ $ 4.99", localizedString("CNVR_BILL_MONTHLY"));
  if (billingCycle == 1) return fill("%@ $ 49.99", localizedString("CNVR_BILL_YEARLY"));
  return {};
}

double cnvrMonthlyAmount(int64_t billingCycle) {
  // A cycle the picker does not offer shows no cost and so adds nothing either.
  if (billingCycle == 0) return 4.99;
  // A yearly plan counts as a twelfth of its price: 49.99 / 12 is about 4.1658. It is left
  // unrounded here, and the header's "%.2f" shows 4.17 when it stands alone.
  if (billingCycle == 1) return 49.99 / 12;
  return 0;
}

void fillCnvrCover(DuduvEDICamCell& cell, const DeviceObject& camera) {
  auto& cover = cell.coverImageView;
  if (!cover) return;
  if (!camera.imageURL.empty()) {
    // Tag 999 marks the picture loaded for an earlier row, so a reused cell swaps it for the new
    // one instead of stacking a second picture on top.
    if (auto old = cover->viewWithTag(999)) old->removeFromSuperview();
    auto async = std::make_shared<AsyncImageView>(cover->bounds());
    async->setTag(999);
    cover->addSubview(async);
    async->loadImageFromURL(camera.imageURL, noIcon(), true);
  } else {
    cover->addSubview(noIcon());
  }
}

// ---- cell ----

DuduvEDICamCell::DuduvEDICamCell() : PaddingTableViewCell(TableViewCellStyle::Default, "Cell") {
  // Frames are worked out for a row 320 wide; the autoresizing masks then stretch or shift the
  // views when the row gets its real width.
  const double w = 320;
  // The looks grow with the row from its own height.
  setFrame({0, 0, w, kHeight});
  // Creates one look as a hidden, full-size layer. The labels of a look are children of its layer,
  // so hiding the layer hides its texts too, and showLook has nothing else to switch.
  auto bg = [&](Color c) {
    auto v = std::make_shared<View>(contentView()->bounds());
    v->setBackgroundColor(c);
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->setHidden(true);
    contentView()->addSubview(v);
    return v;
  };
  normalBG = bg(Color::white());
  selectedBG = bg(Color::rgba(0.9, 0.97, 0.99, 1));
  offlineBG = bg(Color::rgba(0.95, 0.95, 0.95, 1));
  fwneedUpgradeBG = bg(Color::rgba(1, 0.97, 0.9, 1));
  // Labels start at x = 118, right of the cover (50 to 110), and are 160 wide at first, ending at
  // 278. That leaves room for the status icon, which starts at 284.
  auto label = [&](const std::shared_ptr<View>& parent, double y, double size, bool bold, Color c) {
    auto l = std::make_shared<Label>(Rect{118, y, w - 160, 20});
    l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
    l->setTextColor(c);
    l->setAutoresizingMask(FlexibleWidth);
    parent->addSubview(l);
    return l;
  };
  const Color grey = Color::rgba(0.36, 0.38, 0.41, 1);
  cameraName = label(normalBG, 16, 16, true, Color::black());
  modelName = label(normalBG, 40, 13, false, grey);
  selectedCameraName = label(selectedBG, 8, 16, true, Color::black());
  selectedModelName = label(selectedBG, 30, 13, false, grey);
  eventType = label(selectedBG, 52, 13, false, Color::rgba(0, 0.4, 0.52, 1));
  // Plan and cost share the line at y = 52. The plan text is left-aligned and may run to x = 312
  // (118 + 194), while the cost is right-aligned and ends at 278, so long texts can meet in the
  // middle.
  eventType->setFrame({118, 52, w - 126, 20});
  cost = label(selectedBG, 52, 13, false, grey);
  cost->setTextAlignment(TextAlignment::Right);
  offlineCameraName = label(offlineBG, 16, 16, true, grey);
  offlineModelName = label(offlineBG, 40, 13, false, grey);
  upgradeCameraName = label(fwneedUpgradeBG, 16, 16, true, Color::black());
  upgradeMessage = label(fwneedUpgradeBG, 40, 13, false, Color::rgba(0.55, 0.3, 0, 1));
  // Check box, cover and status views go straight into the content view after the four layers.
  // They therefore lie above whichever layer is shown and need no copy per look. The box is
  // centred in the row: (80 - 44) / 2 = 18.
  checkboxBtn = std::make_shared<Button>(Rect{4, (kHeight - 44) / 2, 44, 44});
  checkboxBtn->setBackgroundImage(Image::named("button_unselect"));
  contentView()->addSubview(checkboxBtn);
  coverImageView = std::make_shared<View>(Rect{50, (kHeight - 60) / 2, 60, 60});
  contentView()->addSubview(coverImageView);
  statusImageView = std::make_shared<ImageView>(Rect{w - 36, (kHeight - 24) / 2, 24, 24});
  statusImageView->setAutoresizingMask(FlexibleLeftMargin);
  contentView()->addSubview(statusImageView);
  indicator = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  indicator->setCenter({w - 24, kHeight / 2});
  indicator->setAutoresizingMask(FlexibleLeftMargin);
  indicator->setHidden(true);
  contentView()->addSubview(indicator);
  // This target flips the cell's own state. A list adds a second target through dequeueCnvrCell,
  // which changes the camera record; that record, not the cell, decides what the subscribe list
  // draws at the next reload.
  checkboxBtn->addTarget(
      this, [this](Control&) { selectedDev(); }, TouchUpInside, "selectedDev");
  showLook(normalBG);
}

// Runs its body once per process, so callers may call it as often as they like. Both idiom names
// build the same class, because the cell adapts through its masks and padding.
void DuduvEDICamCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* name : {"DuduvEDICamCell", "DuduvEDICamCell_iPad"})
      Layouts::registerLayout(name, [](ViewController*) -> std::shared_ptr<View> {
        return std::make_shared<DuduvEDICamCell>();
      });
  });
}

// Registers first, so the layout name is known whichever caller comes first. The result is null if
// the loaded view is not a DuduvEDICamCell.
std::shared_ptr<DuduvEDICamCell> DuduvEDICamCell::loadFromLayout() {
  registerLayouts();
  return std::dynamic_pointer_cast<DuduvEDICamCell>(Layouts::load(Layouts::nameForIdiom("DuduvEDICamCell")));
}

// Compares by pointer, so the argument has to be one of the four layers; anything else would hide
// them all. The choice is remembered in look_ because selectedDev decides by it.
void DuduvEDICamCell::showLook(const std::shared_ptr<View>& bg) {
  for (const auto& v : {normalBG, selectedBG, offlineBG, fwneedUpgradeBG}) v->setHidden(v != bg);
  look_ = bg;
}

// Writes the name into the label of each look, so a later switch of look needs no new text.
void DuduvEDICamCell::setCameraNameText(const std::string& name) {
  for (const auto& l : {cameraName, selectedCameraName, upgradeCameraName, offlineCameraName}) l->setText(name);
}

// The firmware look has no model label: its second line carries the upgrade message instead.
void DuduvEDICamCell::setModelNameText(const std::string& model) {
  for (const auto& l : {modelName, selectedModelName, offlineModelName}) l->setText(model);
}

// Changes the cell alone and leaves the camera record as it is. It also replaces the current look,
// so a status look has to be applied after this call, not before it.
void DuduvEDICamCell::setSelectedCam(bool on) {
  checkboxBtn->setBackgroundImage(Image::named(on ? "button_select" : "button_unselect"));
  showLook(on ? selectedBG : normalBG);
  setAccessoryType(on ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
  selected = on;
}

// Ticking for deactivation keeps the normal look and shows no checkmark accessory; the check box
// picture is the one visible sign.
void DuduvEDICamCell::setDeactivateCam(bool on) {
  showLook(normalBG);
  setAccessoryType(TableViewCellAccessory::None);
  checkboxBtn->setBackgroundImage(Image::named(on ? "button_select" : "button_unselect"));
  selected = on;
}

// State 1 has no case of its own and falls to the default, which leaves the look chosen by
// setSelectedCam in place. The other states override that look, so the order of the two calls
// matters.
void DuduvEDICamCell::setDeviceStatusIcon(int state) {
  switch (state) {
    case 0:
      checkboxBtn->setBackgroundImage(Image::named("button_unselect_offline"));
      statusImageView->setImage(Image::named("devicelist_state_off"));
      showLook(offlineBG);
      break;
    case 2:
      checkboxBtn->setBackgroundImage(Image::named("button_unselect"));
      statusImageView->setImage(Image::named("devicelist_fw_upgrade"));
      upgradeMessage->setText(localizedString("CNVR_FIRMWARE_NOT_SUPPORT"));
      // A reused cell may still be spinning from a row that was upgrading.
      indicator->stopAnimating();
      indicator->setHidden(true);
      showLook(fwneedUpgradeBG);
      break;
    case 3:
      checkboxBtn->setBackgroundImage(Image::named("button_unselect"));
      // The spinner takes the icon's place: both are centred at x = 296 (320 - 24, and 284 + 12)
      // and y = 40, so the icon has to go.
      statusImageView->setImage(nullptr);
      upgradeMessage->setText(localizedString("CNVR_FIRMWARE_UPGRADING"));
      indicator->setHidden(false);
      indicator->startAnimating();
      showLook(fwneedUpgradeBG);
      break;
    default:
      break;
  }
}

// A tap is ignored in the firmware look, whether an upgrade is needed or running. Offline rows are
// not tested here; the subscribe list blocks them by turning off interaction for the whole cell.
void DuduvEDICamCell::selectedDev() {
  if (look_ != fwneedUpgradeBG) setSelectedCam(!selected);
}

void DuduvEDICamCell::deactivateDev() { setDeactivateCam(!selected); }

// ---- subscribe list ----

std::shared_ptr<DuduvEDICamListData> DuduvEDICamListData::init() {
  auto d = std::make_shared<DuduvEDICamListData>();
  // getDevData returns a list without storing it, so the result is kept here. Row numbers, button
  // tags and the picker's index all refer to positions in this stored list.
  d->deviceList = d->getDevData();
  return d;
}

std::vector<std::shared_ptr<DuduvEDICam>> DuduvEDICamListData::getDevData() {
  // Stays empty when there is no hub, and skips devices of another type. The casts share the hub's
  // returned objects rather than copying them, so a tick or plan set through this list is written
  // to those same objects.
  std::vector<std::shared_ptr<DuduvEDICam>> out;
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    for (const auto& d : hub->getCameraByRecordingServiceType(0))
      if (auto cam = std::dynamic_pointer_cast<DuduvEDICam>(d)) out.push_back(cam);
  return out;
}

double DuduvEDICamListData::totalAmount() const {
  double total = 0;
  for (const auto& c : deviceList)
    if (c->selected) total += cnvrMonthlyAmount(c->billingCycle);
  return total;
}

// Besides answering, this brings the check-out panel in line with the ticks, so it is called after
// each tick change and sometimes just for that effect.
bool DuduvEDICamListData::hadSelectedDevice() {
  bool any = false;
  for (const auto& c : deviceList) any = any || c->selected;
  auto owner = camListDelegate.lock();
  // The owner may be gone and the panel is made late in viewDidLoad; in both cases the answer is
  // still returned. The isShow tests keep a second tick from starting another fade while the panel
  // is already there.
  if (owner && owner->freeTrialPanel) {
    if (any && !owner->freeTrialPanel->isShow())
      owner->freeTrialPanel->fadeIn(owner->view());
    else if (!any && owner->freeTrialPanel->isShow())
      owner->freeTrialPanel->fadeOut();
  }
  return any;
}

// The hub is asked each time and nothing is cached in the record, so a reload picks up an upgrade
// that has started or ended. Without a hub the camera counts as not upgrading.
bool DuduvEDICamListData::isUpgrading(const DuduvEDICam& cam) const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && hub->isDeviceProgressingWithMac(0, cam.mac);
}

void DuduvEDICamListData::openPlanPicker(int64_t row) {
  auto owner = camListDelegate.lock();
  // A stale row number or a missing owner makes this a no-op; so does a page outside a navigation
  // controller.
  if (!owner || row < 0 || row >= static_cast<int64_t>(deviceList.size())) return;
  auto nav = owner->navigationController();
  if (!nav) return;
  auto chosen = deviceList[static_cast<size_t>(row)];
  // The handler is stored in the picker, so it holds weak references: an open picker must not keep
  // the list or the camera alive, and a late call simply does nothing.
  std::weak_ptr<DuduvEDICamListData> weak = weak_from_this();
  std::weak_ptr<DuduvEDICam> weakCam = chosen;
  auto picker = DuduvEDIBillTableViewer::initWithHandler([weak, weakCam](const std::shared_ptr<DuduvEDICam>& back) {
    auto s = weak.lock();
    auto cam = weakCam.lock();
    if (!s || !cam || !back) return;
    // The picker returns deviceList[camIndex], which is this same record as long as the list has
    // not been rebuilt. The assignments then change nothing, and the useful work is the reload and
    // panel update that follow.
    cam->planType = back->planType;
    cam->billingCycle = back->billingCycle;
    if (auto o = s->camListDelegate.lock(); o && o->tableView) o->tableView->reloadSections({0}, TableViewRowAnimation::Automatic);
    s->hadSelectedDevice();
  });
  // The picker finds its camera by index in the list, so both values must be set before it is
  // pushed, and deviceList must keep its order while it is open.
  picker->setCamIndex(row);
  picker->setCamDataDelegate(weak);
  nav->pushViewController(picker, true);
}

void DuduvEDICamListData::clickButton(Control& sender) {
  // The row number travels in the button's tag, which cellForRowAtIndexPath sets each time it
  // fills a cell.
  const int64_t row = sender.tag();
  if (row < 0 || row >= static_cast<int64_t>(deviceList.size())) return;
  auto& cam = *deviceList[static_cast<size_t>(row)];
  // The cell has its own flag for the tick, but this one counts: it feeds the total, the panel and
  // the request, and the reload that follows redraws the cell from it.
  cam.selected = !cam.selected;
  // The row follows its record (its look, plan and cost).
  if (auto o = camListDelegate.lock(); o && o->tableView) o->tableView->reloadData();
  // Ticking leads on to the plan; unticking does not. The panel update comes last and covers both,
  // so unticking the last camera fades the panel out.
  if (cam.selected) openPlanPicker(row);
  hadSelectedDevice();
}

int64_t DuduvEDICamListData::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(deviceList.size());
}

std::shared_ptr<TableViewCell> DuduvEDICamListData::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  bool made = false;
  // The flag is not needed here: dequeueCnvrCell has already bound clickButton to a new cell, and
  // a reused one keeps that binding.
  auto cell = dequeueCnvrCell(tv, *this, made);
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(deviceList.size())) return cell;
  const auto& cam = *deviceList[static_cast<size_t>(ip.row)];
  const bool upgrading = isUpgrading(cam);
  // Has to be set again on reuse, or a tap would change the camera of the row this cell showed
  // before.
  cell->checkboxBtn->setTag(ip.row);
  // Cameras with old or changing firmware cannot be ticked, but the row itself stays tappable so
  // that didSelectRowAtIndexPath can explain why or offer the upgrade.
  cell->checkboxBtn->setEnabled(!cam.fwNeedUpgrade && !upgrading);
  cell->setCameraNameText(cam.name);
  cell->setModelNameText(cam.streamerTessaraNumber);
  fillCnvrCover(*cell, cam);
  if (cam.selected) {
    cell->eventType->setText(cnvrPlanText(cam.planType));
    cell->cost->setText(cnvrCostText(cam.billingCycle));
  } else {
    // Clears what a ticked camera may have left in a reused cell.
    cell->eventType->setText("");
    cell->cost->setText("");
  }
  // Comes before the status icon on purpose: offline and firmware looks must win over the ticked
  // or normal look set here.
  cell->setSelectedCam(cam.selected);
  // Undoes the block that an offline camera may have left on a reused cell.
  cell->setUserInteractionEnabled(true);
  if (cam.deviceStatus == 0) {
    cell->setDeviceStatusIcon(0);
    cell->setUserInteractionEnabled(false);
  } else {
    // Removes the icon and spinner of an earlier row first, because state 1 changes nothing and
    // would leave them showing.
    cell->statusImageView->setImage(nullptr);
    cell->indicator->stopAnimating();
    cell->indicator->setHidden(true);
    // A running upgrade wins over a needed one, so a camera with both shows the spinner and the
    // upgrading text (3), not the request to upgrade (2).
    cell->setDeviceStatusIcon(upgrading ? 3 : cam.fwNeedUpgrade ? 2 : 1);
  }
  cell->setPadding(isPad() ? 192 : 0);
  return cell;
}

double DuduvEDICamListData::heightForHeaderInSection(TableView&, int64_t) {
  // Uses the same zero test as viewForHeaderInSection, so the space and the view come and go
  // together. Comparing a double with 0 is exact here, since the sum starts at 0 and adds either 0
  // or a positive price.
  if (totalAmount() == 0) return 0;
  return isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(5) : 44;
}

std::shared_ptr<View> DuduvEDICamListData::viewForHeaderInSection(TableView&, int64_t) {
  const double total = totalAmount();
  if (total == 0) return nullptr;
  if (isPad()) {
    auto header = UnderlinedTableViewHeader::create(static_cast<float>(Application::shared().screenBounds().height()),
                                                    177, 5);
    header->setText(format("Total: $ %.2f / Monthly", total));
    return header;
  }
  // As high as the 44 that heightForHeaderInSection gives on phones; keep the two equal.
  auto v = std::make_shared<View>(Rect{0, 0, 320, 44});
  v->setBackgroundColor(Color::white());
  auto title = std::make_shared<Label>(Rect{10, 10, 130, 24});
  title->setText("Total");
  title->setTextColor(Color::black());
  auto amount = std::make_shared<Label>(Rect{160, 10, 150, 24});
  amount->setText(format("$ %.2f / Monthly", total));
  amount->setTextColor(Color::rgba(0.56, 0.56, 0.58, 1));
  amount->setTextAlignment(TextAlignment::Right);
  v->addSubview(title);
  v->addSubview(amount);
  return v;
}

std::shared_ptr<View> DuduvEDICamListData::viewForFooterInSection(TableView&, int64_t) {
  // An empty view matching the 0.01 height of the footer, so nothing visible is drawn between
  // sections.
  return std::make_shared<View>(Rect{0, 0, 0, 0.01});
}

void DuduvEDICamListData::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(deviceList.size())) return;
  // Remembered before any alert is shown, because the alert's answer brings a button index but no
  // camera.
  didSelectedCam = deviceList[static_cast<size_t>(ip.row)];
  const auto& cam = *didSelectedCam;
  // The tests run from the strongest obstacle down: offline does nothing, a running upgrade is
  // just reported, old firmware offers the upgrade, and a ticked camera gets its plan picker
  // again. An unticked camera falls through, as ticking is left to the check box.
  if (cam.deviceStatus == 0) return;
  auto presenter = myUIString::sharedInstance();
  if (isUpgrading(cam)) {
    presenter->errorAlert("", fill("\n\n%@\n\n", localizedString("INDICATOR_UPGRADING")), {}, 2377);
  } else if (cam.fwNeedUpgrade) {
    // This alert names the list as its delegate, unlike the one above, because its answer starts
    // the upgrade in alertViewClickedButtonAtIndex.
    presenter->errorAlert(localizedString("TITLE_NEW_FW_AVAILABLE"), localizedString("NEW_FW_AVAILABLE"),
                          std::weak_ptr<AlertViewDelegate>(shared_from_this()), 2311);
  } else if (cam.selected) {
    openPlanPicker(ip.row);
  }
}

void DuduvEDICamListData::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  alert.dismissWithClickedButtonIndex(index, true);
  // Button 1 alone starts the upgrade; another answer has closed the alert by now and changes
  // nothing else.
  if (index != 1 || !didSelectedCam) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    hub->upgradeDeviceFirmwareWithTessaraNo(didSelectedCam->streamerTessaraNumber, didSelectedCam->mac);
    hub->camSetDelegate(2, didSelectedCam->streamerTessaraNumber, {});
  }
  // The rows ask the hub about running upgrades as they are drawn, so a reload is needed for the
  // new state to show.
  if (auto o = camListDelegate.lock(); o && o->tableView) o->tableView->reloadData();
}

// ---- plan picker ----

DuduvEDIBillTableViewer::DuduvEDIBillTableViewer(Handler handler)
    : TableViewController(TableViewStyle::Grouped, Layouts::nameForIdiom("DuduvEDIBillTableViewer")),
      billTableViewHandler(std::move(handler)) {}

std::shared_ptr<DuduvEDIBillTableViewer> DuduvEDIBillTableViewer::initWithHandler(Handler handler) {
  return std::make_shared<DuduvEDIBillTableViewer>(std::move(handler));
}

// Looks the camera up anew on each call and returns null once the list is gone or the index is
// outside it. Callers have to test the result.
std::shared_ptr<DuduvEDICam> DuduvEDIBillTableViewer::camera() const {
  auto data = camDataDelegate.lock();
  if (!data || camIndex < 0 || camIndex >= static_cast<int64_t>(data->deviceList.size())) return nullptr;
  return data->deviceList[static_cast<size_t>(camIndex)];
}

void DuduvEDIBillTableViewer::viewDidLoad() {
  TableViewController::viewDidLoad();
  // The position in this vector is the section number used by the two header methods.
  arSectionTitles = {localizedString("CNVR_SELECT_PLAN_TITLE"), localizedString("CNVR_BILLING_TITLE")};
  // The controller owns its navigation item, which holds the button and its handler; a strong
  // reference in the handler would keep the controller alive in a cycle.
  std::weak_ptr<DuduvEDIBillTableViewer> weak = std::static_pointer_cast<DuduvEDIBillTableViewer>(shared_from_this());
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
}

void DuduvEDIBillTableViewer::onClickBackButton() {
  // Going back confirms rather than cancels: the handler runs before the pop, so the list has been
  // refreshed by the time it is seen, and the camera stays ticked.
  if (auto cam = camera(); cam && billTableViewHandler) billTableViewHandler(cam);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

std::optional<std::string> DuduvEDIBillTableViewer::titleForHeaderInSection(TableView&, int64_t section) {
  // Phones get a plain title from here and tablets a header view from viewForHeaderInSection. The
  // isPad tests are opposites, so a title is not supplied twice.
  if (isPad() || section < 0 || section >= static_cast<int64_t>(arSectionTitles.size())) return std::nullopt;
  return arSectionTitles[static_cast<size_t>(section)];
}

double DuduvEDIBillTableViewer::heightForHeaderInSection(TableView& tv, int64_t section) {
  if (isPad()) return UnderlinedTableViewHeader::getHeightWithSpacing(5);
  return TableViewController::heightForHeaderInSection(tv, section);
}

std::shared_ptr<View> DuduvEDIBillTableViewer::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (!isPad() || section < 0 || section >= static_cast<int64_t>(arSectionTitles.size())) return nullptr;
  auto header = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 177, 5);
  header->setText(arSectionTitles[static_cast<size_t>(section)]);
  return header;
}

std::shared_ptr<View> DuduvEDIBillTableViewer::viewForFooterInSection(TableView&, int64_t) {
  return std::make_shared<View>(Rect{0, 0, 0, 0.01});
}

std::shared_ptr<TableViewCell> DuduvEDIBillTableViewer::cellForRowAtIndexPath(TableView& tv, const IndexPath&) {
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Subtitle, "Cell");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->setPadding(isPad() ? 192 : 0);
  // Drawing this row has a side effect: it ticks the camera. The list's record is therefore marked
  // even if the user leaves without tapping the plan.
  auto cam = camera();
  // Showing the plan means the camera takes one.
  if (cam) cam->selected = true;
  cell->textLabel()->setText(localizedString("CNVR_PLAN_FREE"));
  cell->textLabel()->setNumberOfLines(0);
  cell->textLabel()->setLineBreakMode(LineBreakMode::WordWrap);
  cell->imageView()->setImage(Image::named("tick"));
  // The one row stands for plan 0, so its tick is shown for planType 0 and hidden for another plan
  // or a missing camera.
  cell->imageView()->setHidden(!cam || cam->planType != 0);
  return cell;
}

void DuduvEDIBillTableViewer::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cam = camera();
  if (!cam) return;
  // The row number is stored as the plan type. With one row it can only be 0, the free plan; added
  // rows would have to follow the numbering in cnvrPlanText, where row 1 would become the event
  // plan and row 2 the seven-day plan.
  cam->planType = ip.row;
  // The list is refreshed at once while the picker stays open; the reload after it redraws the
  // tick.
  if (billTableViewHandler) billTableViewHandler(cam);
  tv.reloadData();
}

// ---- the page ----

DuduvEDISelectCam::DuduvEDISelectCam(int32_t listMode)
    : ViewController(Layouts::nameForIdiom("DuduvEDISelectCam")), tableListMode(listMode) {}

std::shared_ptr<DuduvEDISelectCam> DuduvEDISelectCam::initWithListMode(int32_t listMode) {
  return std::make_shared<DuduvEDISelectCam>(listMode);
}

void DuduvEDISelectCam::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* name : {"DuduvEDISelectCam", "DuduvEDISelectCam_iPad"})
      Layouts::registerLayout(name, [](ViewController* owner) -> std::shared_ptr<View> {
        const Rect b = Application::shared().screenBounds();
        const double w = b.width(), h = b.height();
        auto v = std::make_shared<View>(Rect{0, 0, w, h});
        v->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
        // The owner may be null or another controller. The view is then built as for the subscribe
        // mode, and its parts are not handed to anyone.
        auto* page = dynamic_cast<DuduvEDISelectCam*>(owner);
        const bool subscribe = !page || page->tableListMode == kSubscribe;
        // The hint and its link sit above the list, clear of the check-out panel at the bottom.
        const double hintHeight = subscribe ? 36 : 0;
        auto table = std::make_shared<TableView>(Rect{0, hintHeight, w, h - hintHeight}, TableViewStyle::Plain);
        table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        v->addSubview(table);
        auto hint = std::make_shared<Label>(Rect{10, 8, w / 2 - 14, 20});
        hint->setFont(Font::systemFont(14));
        hint->setTextAlignment(TextAlignment::Right);
        hint->setTextColor(Color::rgba(0.3, 0.32, 0.35, 1));
        hint->setAutoresizingMask(FlexibleWidth);
        // Hint and link meet around the middle: at a width of 320 the right-aligned hint ends at
        // 156 and the link starts at 164. The link needs interaction turned on for the tap
        // recogniser added in viewDidLoad.
        auto link = std::make_shared<Label>(Rect{w / 2 + 4, 4, w / 2 - 14, 28});
        link->setFont(Font::systemFont(14));
        link->setTextColor(Color::rgba(0, 0.36, 0.5, 1));
        link->setUserInteractionEnabled(true);
        link->setAutoresizingMask(FlexibleWidth | FlexibleLeftMargin);
        hint->setHidden(!subscribe);
        link->setHidden(!subscribe);
        v->addSubview(hint);
        v->addSubview(link);
        // Built here but not added to the page; settingNoAvailableDeviceView puts it in or takes
        // it out.
        auto empty = std::make_shared<View>(Rect{0, 0, w, h});
        empty->setBackgroundColor(Color::white());
        empty->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        auto emptyLabel = std::make_shared<Label>(Rect{30, h / 3, w - 60, 120});
        emptyLabel->setNumberOfLines(0);
        emptyLabel->setTextAlignment(TextAlignment::Center);
        emptyLabel->setFont(Font::systemFont(16));
        emptyLabel->setAutoresizingMask(FlexibleWidth);
        empty->addSubview(emptyLabel);
        auto header = std::make_shared<View>(Rect{0, 0, w, 44});
        header->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
        // The margin is the same on both sides: 192 on tablets, like the padding of the rows, and
        // 12 on phones, hence 384 and 24 off the width.
        auto headerLabel = std::make_shared<Label>(Rect{isPad() ? 192.0 : 12.0, 12, w - (isPad() ? 384 : 24), 22});
        headerLabel->setFont(Font::systemFont(14));
        headerLabel->setTextColor(Color::rgba(0.4, 0.4, 0.43, 1));
        header->addSubview(headerLabel);
        // Passes the parts to the page. viewDidLoad uses the table and the link labels without
        // testing them, so it depends on these assignments.
        if (page) {
          page->tableView = table;
          page->learnMoreLabel = hint;
          page->learnMoreLink = link;
          page->noAvailableDeviceView = empty;
          page->noAvailableLabel = emptyLabel;
          page->deactivateTableHeader = header;
          page->deactivateLabel = headerLabel;
        }
        return v;
      });
  });
}

void DuduvEDISelectCam::loadView() {
  registerLayouts();
  // Passing the page itself as owner is what lets the builder read the list mode and fill in the
  // members.
  setView(Layouts::load(Layouts::nameForIdiom("DuduvEDISelectCam"), this));
}

void DuduvEDISelectCam::viewDidLoad() {
  ViewController::viewDidLoad();
  // shared_from_this needs the page to be held by a shared_ptr already, as initWithListMode
  // arranges.
  auto self = std::static_pointer_cast<DuduvEDISelectCam>(shared_from_this());
  std::weak_ptr<DuduvEDISelectCam> weak = self;
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  if (tableListMode == kSubscribe) {
    tableData = DuduvEDICamListData::init();
    // The page owns the list, while the list points back weakly, so the two do not keep each other
    // alive.
    tableData->camListDelegate = self;
    tableView->setDataSource(tableData);
    tableView->setDelegate(tableData);
    navigationItem().setTitle(localizedString("CNVR_SUBSCRIBE_CAM"));
    learnMoreLabel->setText(localizedString("CNVR_LEARNMORE_STR"));
    const std::string link = localizedString("CNVR_LEARNMORE_LINK");
    TextRun run;
    run.text = link;
    run.underline = true;
    run.color = Color::rgba(0, 0.36, 0.5, 1);
    learnMoreLink->setAttributedText({run});
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(this, [weak](GestureRecognizer&) {
      if (auto s = weak.lock()) s->learnMoreLinkTapped();
    });
    learnMoreLink->addGestureRecognizer(tap);
    // Reads deviceList, so it has to come after tableData is made.
    settingNoAvailableDeviceView();
    // The panel has a single button, so the handler can ignore the title it is given. The request
    // goes out before the panel fades; if it is refused, onRecordingDidReceiveData brings the
    // panel back.
    freeTrialPanel = ControlPanel::initWithButtonTitle({localizedString("CNVR_BTN_CHECK_OUT")}, [weak](const std::string&) {
      auto s = weak.lock();
      if (!s) return;
      s->checkoutAction();
      s->freeTrialPanel->fadeOut();
    });
  } else {
    deactivateData = DuduvEDIDeactivateData::init();
    deactivateData->setCamListDelegate(self);
    tableView->setDataSource(deactivateData);
    tableView->setDelegate(deactivateData);
    navigationItem().setTitle(localizedString("CNVR_DEACTIVATE_CAM"));
    const std::string deactivate = localizedString("UI_BTN_DEACTIVATE");
    // The handler tells its two buttons apart by title, so it captures the very string given to
    // the panel instead of looking it up again.
    controlPanel = ControlPanel::initWithButtonTitle(
        {deactivate, localizedString("UI_BTN_CANCEL")}, [weak, deactivate](const std::string& title) {
          auto s = weak.lock();
          if (!s) return;
          if (title == deactivate) {
            // Deactivating asks first: nothing is sent until alertViewClickedButtonAtIndex gets
            // button 1. The panel stays up behind the alert, so a cancelled confirmation leaves
            // the ticks and buttons as they were.
            s->confirmAlert = std::make_shared<AlertView>(
                localizedString("CNVR_DEACTIVATE_CONFIRM_TITLE"), localizedString("CNVR_DEACTIVATE_CONFIRM_MSG"),
                std::weak_ptr<AlertViewDelegate>(s), localizedString("UI_BTN_CANCEL"),
                std::vector<std::string>{deactivate});
            s->confirmAlert->show();
            return;
          }
          // Reached for the panel's other button, Cancel, which leaves the whole page.
          s->controlPanel->fadeOut();
          s->onClickDeactivateBackButton();
        });
  }
  // Comes after both branches because the data source is not set until then.
  tableView->reloadData();
}

void DuduvEDISelectCam::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // The terms come first, once; coming back from the plan picker does not ask again.
  if (tableListMode == kSubscribe && !eulaShown_) {
    // Set before presenting, because the page appears again when the terms are dismissed and would
    // otherwise ask a second time.
    eulaShown_ = true;
    showEula();
  }
}

void DuduvEDISelectCam::settingNoAvailableDeviceView() {
  if (!noAvailableDeviceView) return;
  if (tableData && tableData->deviceList.empty()) {
    if (noAvailableLabel) noAvailableLabel->setText(localizedString("CNVR_NOAVAILABLE_STR"));
    // Resized to the page's current bounds, since the layout made it at screen size, and added
    // last so that it covers the hint, the link and the table.
    noAvailableDeviceView->setFrame(view()->bounds());
    view()->addSubview(noAvailableDeviceView);
  } else {
    noAvailableDeviceView->removeFromSuperview();
  }
}

std::string DuduvEDISelectCam::getTermsOfUseUrl() { return DuduvEDILearnMoreViewController::contentURL(kTermsOfUsePath); }

void DuduvEDISelectCam::showEula() {
  // With no camera to subscribe there is nothing to agree to, so the page just shows its empty
  // view.
  if (!tableData || tableData->deviceList.empty()) return;
  auto page = HubPages::make("ConsentsViewController");
  std::weak_ptr<DuduvEDISelectCam> weak = std::static_pointer_cast<DuduvEDISelectCam>(shared_from_this());
  if (auto* consent = dynamic_cast<ConsentPage*>(page.get())) {
    consent->setStrUrl(getTermsOfUseUrl());
    // Agreeing closes the terms and leaves the user on the list; refusing also pops to the root
    // page. The weak reference makes a late answer harmless once the page is gone.
    consent->setCompletionHandler([weak](bool agreed) {
      auto s = weak.lock();
      if (!s) return;
      s->dismissViewControllerAnimated(true);
      if (!agreed)
        if (auto nav = s->navigationController()) nav->popToRootViewControllerAnimated(true);
    });
  }
  presentViewController(page, true);
}

void DuduvEDISelectCam::learnMoreLinkTapped() {
  if (auto nav = navigationController()) nav->pushViewController(HubPages::make("DuduvEDILearnMoreViewController"), true);
}

std::vector<tsiCNVRService> DuduvEDISelectCam::getSelectedDevArray() const {
  std::vector<tsiCNVRService> out;
  std::vector<std::shared_ptr<DuduvEDICam>> list;
  // Copies the pointers, not the cameras, so the loop below reads the current ticks and plans.
  if (tableListMode == kSubscribe && tableData) list = tableData->deviceList;
  if (tableListMode == kDeactivate && deactivateData) list = deactivateData->deviceList;
  for (const auto& cam : list) {
    if (!cam->selected) continue;
    tsiCNVRService s;
    s.uid = cam->streamerTessaraNumber;
    // The state tells the direction of the change: "1" subscribes and "0" deactivates. Ticking the
    // first and third of three cameras in the subscribe list gives two entries, both with "1", in
    // that order.
    s.state = tableListMode == kSubscribe ? "1" : "0";
    // Plan 0 is the one plan with a name here; for other types the record's plan field keeps its
    // initial value.
    if (cam->planType == 0) s.plan = "cnvr-event-free";
    out.push_back(std::move(s));
  }
  return out;
}

void DuduvEDISelectCam::request() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Without a hub nothing is sent, so no reply will come either.
  if (!hub) return;
  hub->setRecordingService(getSelectedDevArray(), 0,
                           std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<DuduvEDISelectCam>(shared_from_this())));
}

void DuduvEDISelectCam::checkoutAction() { request(); }

void DuduvEDISelectCam::alertViewClickedButtonAtIndex(AlertView&, int64_t index) {
  // The alert was kept just for this answer, so it is released whichever button was pressed.
  confirmAlert.reset();
  if (index != 1) return;
  if (controlPanel) controlPanel->fadeOut();
  request();
}

void DuduvEDISelectCam::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event == 0x101) {
    // A refused change: the cloud's reason, the list as it was and its panel back.
    myUIString::sharedInstance()->errorAlert(localizedString("failed_title"), data.strMessage, {}, kFailedAlertTag);
    // Called for its effect on the panel: the ticks still stand after a refusal, so the check-out
    // panel that faded out on sending comes back and the user can try again.
    if (tableListMode == kSubscribe && tableData)
      tableData->hadSelectedDevice();
    else if (deactivateData && deactivateData->hadSelectedDevice() && controlPanel && !controlPanel->isShow()) {
      auto nav = navigationController();
      controlPanel->fadeIn(nav ? nav->view() : view());
    }
    return;
  }
  // 0x101 was handled above as a refusal and 0x100 is the accepted change; other events are
  // ignored.
  if (data.event != 0x100) return;
  if (tableListMode == kSubscribe) {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<RecordingAvailableViewer>(), true);
    return;
  }
  if (deactivateData) deactivateData->getDevData();
  if (tableView) tableView->reloadData();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    hub->showProgressHUD(false, 1, std::nullopt, nullptr);
    hub->showCustomProgressHUDWithStatus(true, localizedString("CNVR_DEACTIVATE_SUCCEED_MSG"));
  }
}

void DuduvEDISelectCam::onClickBackButton() {
  if (tableListMode == kSubscribe && tableData && !tableData->deviceList.empty()) {
    // With cameras listed, the back button shows the terms again instead of popping: refusing them
    // pops to the root, while agreeing returns to this list. An empty list, or the deactivate
    // mode, goes straight back one page.
    showEula();
    return;
  }
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void DuduvEDISelectCam::onClickDeactivateBackButton() {
  // Dismisses the whole navigation controller, unlike onClickBackButton, which pops one page from
  // it. The panel's Cancel button comes here, the bar button goes there.
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}
