/*
 * Shows one router client with its visit log and lets the user block or unblock it. viewDidLoad
 * builds the buttons and asks the hub for the log; the answer comes back through
 * onRouterDidReceiveData, which fills records_ and reloads the table. The block button changes the
 * client in the shared pool, brings the hub's two modified settings into line with the pool, and
 * leaves the page. The client's name, addresses and block state must be set before the view loads,
 * because the title and the button text are read only then.
 */
#include "VisitedHistory.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "RouterBlockRules.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

}  // namespace

// Walks the whole log instead of looking the key up, because the router's spelling of a MAC
// address may differ in letter case. The result points into the log, so it is valid only as long
// as the log is; an entry that is not an array is passed over.
const Value* visitRecordsFor(const Value& log, const std::string& mac) {
  if (!log.is_object()) return nullptr;
  for (auto it = log.begin(); it != log.end(); ++it)
    if (it->is_array() && RouterBlockRules::sameMac(it.key(), mac)) return &*it;
  return nullptr;
}

bool VisitedHistory::isDeviceMyself() const {
  // Interfaces set on the page win over the hub's, even when the list given is empty.
  if (interfaces_) return RouterBlockRules::isDeviceMyself(*interfaces_, ipaddr_, deviceMAC_);
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && RouterBlockRules::isDeviceMyself(hub->arNetworkInterfaceInfo(), ipaddr_, deviceMAC_);
}

void VisitedHistory::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setTestId("visit-table");
  root->addSubview(table_);
  setView(root);
}

void VisitedHistory::viewDidLoad() {
  auto self = std::static_pointer_cast<VisitedHistory>(shared_from_this());
  // The button handlers hold the page weakly, since the page owns the buttons and a strong capture
  // would keep both alive for good.
  std::weak_ptr<VisitedHistory> weak = self;
  setTitle(dname_);
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->pop();
      }));
  auto refresh = std::make_shared<Button>(Rect{0, 0, 44, 44});
  if (auto image = Image::named("a_c_refresh")) refresh->setBackgroundImage(image, StateNormal);
  refresh->setTestId("visit-refresh");
  refresh->addTarget(
      this,
      [weak](Control&) {
        if (auto s = weak.lock()) s->getLogDnsQuery();
      },
      TouchUpInside);
  navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(refresh));

  // Not added to the view here; the table receives it from viewForFooterInSection as the footer of
  // the first section.
  blockFooter_ = std::make_shared<View>(Rect{0, 0, 320, 60});
  block_ = std::make_shared<Button>(Rect{20, 14, 280, 40}, ButtonType::RoundedRect);
  block_->titleLabel()->setFont(Font::boldSystemFont(18));
  block_->setBackgroundColor(Color::clear());
  block_->setTitle(L(bBlock_ ? "ROUTERDEVICEVC_CELL_UNBLOCK" : "ROUTERDEVICEVC_CELL_BLOCK"), StateNormal);
  block_->setTestId("visit-block");
  block_->addTarget(
      this,
      [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBlockButton();
      },
      TouchUpInside);
  blockFooter_->addSubview(block_);
  table_->setDataSource(self);
  table_->setDelegate(self);
  // Asked last, when the table already has its data source, so an answer can reload it.
  getLogDnsQuery();
}

// Both forms go back to their bare modes each time the page appears; onClickBlockButton replaces
// them while choices are pending.
void VisitedHistory::viewWillAppear(bool) {
  configMacFilter_ = Value{{"macFltMode", "2"}};
  configAclFilter_ = Value{{"mode", "1"}};
}

void VisitedHistory::getLogDnsQuery() {
  auto self = std::static_pointer_cast<VisitedHistory>(shared_from_this());
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->routerGetClientVisitHistory(korvono_, self);
}

void VisitedHistory::pop() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void VisitedHistory::onRouterDidReceiveData(const RouterResponseData& data) {
  if (data.event == 0x102) {
    // The pointer form of any_cast gives null for another type instead of throwing, so an
    // unexpected payload is ignored.
    const Value* log = std::any_cast<Value>(&data.data);
    const Value* found = log ? visitRecordsFor(*log, deviceMAC_) : nullptr;
    // With no entry for this client the rows already shown stay as they are.
    if (!found) return;
    // Copied, because the pointer leads into the answer's own data.
    records_ = *found;
    table_->reloadData();
    return;
  }
  if (data.event == 0x104) {
    const int64_t* code = std::any_cast<int64_t>(&data.data);
    // Only codes 0, 3 and 5 close the page; with another code, or a payload that is not an
    // int64_t, it stays open.
    if (!code || (*code != 0 && *code != 3 && *code != 5)) return;
    std::weak_ptr<VisitedHistory> weak = std::static_pointer_cast<VisitedHistory>(shared_from_this());
    // The user may leave during the delay, so the page is held weakly and looked up again when the
    // time is up.
    platform::performAfter(std::weak_ptr<const void>(weak), kPopDelaySeconds, [weak] {
      if (auto s = weak.lock()) s->pop();
    });
  }
}

void VisitedHistory::onClickBlockButton() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The toggle comes first because the test for pending choices and the forms below read the
  // client array it has just changed. If it reports false, nothing is filed, but the page still
  // closes.
  if (pool_ && RouterBlockRules::togglePhoneClient(pool_->connDictionary, deviceMAC_, bBlock_) && hub) {
    if (!RouterBlockRules::phoneChoicesPending(pool_->connDictionary)) {
      // When no client differs any longer, for example after a block and then an unblock, both
      // entries are withdrawn so that the next apply does not send them.
      hub->routerRemoveModifiedSettingsForKey("aclfilter");
      hub->routerRemoveModifiedSettingsForKey("macfilter");
    } else {
      // The forms are built from the whole client array, not just this client, so choices made
      // earlier for other clients are kept when the two entries are filed again.
      const auto forms =
          RouterBlockRules::buildPhoneForms(pool_->connDictionary, pool_->filterDictionary, pool_->aclDictionary);
      configMacFilter_ = forms.macFilter;
      configAclFilter_ = forms.acl;
      hub->routerAddModifiedSettings(configAclFilter_, "aclfilter");
      hub->routerAddModifiedSettings(configMacFilter_, "macfilter");
    }
  }
  pop();
}

int64_t VisitedHistory::numberOfRowsInSection(TableView&, int64_t section) {
  return section == 0 ? 3 : static_cast<int64_t>(records_.size());
}

std::shared_ptr<TableViewCell> VisitedHistory::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 0) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "value1Cell");
    static const char* titles[] = {"ROUTERDEVICEVC_DEVICE_NAME", "ROUTERDEVICEVC_DEVICE_IP",
                                   "ROUTERDEVICEVC_DEVICE_MAC_ADDRESS"};
    const std::string values[] = {dname_, ipaddr_, deviceMAC_};
    // The clamp keeps the row inside the three titles and values.
    cell->textLabel()->setText(L(titles[std::clamp<int64_t>(ip.row, 0, 2)]));
    cell->detailTextLabel()->setText(values[std::clamp<int64_t>(ip.row, 0, 2)]);
    cell->detailTextLabel()->setTextColor(Color::darkGray());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
  }
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "subtitleCell");
  // Rows and records match one to one, so records_ must not change without a reload of the table.
  const Value& r = records_.at(static_cast<size_t>(ip.row));
  cell->textLabel()->setText(platform::stringValue(r, "dns"));
  cell->detailTextLabel()->setText(platform::stringValue(r, "time"));
  return cell;
}

double VisitedHistory::heightForHeaderInSection(TableView&, int64_t section) {
  return section == 0 ? 0.1 : 25;
}

std::shared_ptr<View> VisitedHistory::viewForHeaderInSection(TableView&, int64_t section) {
  if (section == 0) return std::make_shared<View>();
  auto header = std::make_shared<View>(Rect{0, 0, 320, 25});
  auto label = std::make_shared<Label>(Rect{15, 0, 320, 20});
  label->setText(L("ROUTERDEVICEVC_BUTTON_HISTORY"));
  label->setFont(Font::boldSystemFont(17));
  label->setBackgroundColor(Color::clear());
  header->addSubview(label);
  return header;
}

// Tests the same condition as viewForFooterInSection; if the two differed, the button would get no
// height or an empty strip would appear.
double VisitedHistory::heightForFooterInSection(TableView&, int64_t section) {
  if (section == 0) return isDeviceMyself() ? 0 : 60;
  return 30;
}

std::shared_ptr<View> VisitedHistory::viewForFooterInSection(TableView&, int64_t section) {
  if (section == 0) return isDeviceMyself() ? std::make_shared<View>() : blockFooter_;
  auto footer = std::make_shared<View>(Rect{0, 0, 320, 30});
  // records_ starts empty, so the hint also shows while the first answer is still awaited.
  if (records_.empty()) {
    auto hint = std::make_shared<Label>(Rect{10, 0, 300, 30});
    hint->setText(L("ROUTERDEVICEVC_HINT_NO_VISITED_HISTORY"));
    hint->setTextAlignment(TextAlignment::Center);
    hint->setFont(Font("System-Italic", 14));
    hint->setBackgroundColor(Color::clear());
    hint->setTestId("visit-none");
    footer->addSubview(hint);
  }
  return footer;
}

void VisitedHistory::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
}
