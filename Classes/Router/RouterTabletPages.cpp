/*
 * Builds the cells, headers and switches of the tablet router pages and runs the reading cycle of
 * a page bar page. takeArguments settles the router, its number and the list of reads; readRouter
 * then turns the bar's segments off, closes the hub's road to the router, sends that list and
 * starts a timer. The derived page gets the answer as the hub's delegate, and onLoadTimeout if the
 * timer is not stopped first.
 */
#include "RouterTabletPages.h"

#include <algorithm>
#include <cctype>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"

using platform::Value;
using namespace platform::ui;

namespace routertablet {

std::shared_ptr<TableViewCell> paddedCell(TableViewCellStyle style, const std::string& reuse) {
  auto cell = std::make_shared<PaddingTableViewCell>(style, reuse);
  cell->setPadding(50);
  cell->setBackgroundColor(Color::white());
  if (cell->detailTextLabel()) cell->detailTextLabel()->setTextColor(Color::darkGray());
  return cell;
}

std::shared_ptr<View> underlinedHeader(TableView& tv, const std::string& title) {
  auto header = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  header->setText(title);
  return header;
}

// The spacing of 5 repeats the one underlinedHeader passes to create, so change both together.
double underlinedHeaderHeight() {
  return UnderlinedTableViewHeader::getHeightWithSpacing(5);
}

std::shared_ptr<Switch> tintedSwitch(bool on) {
  auto sw = std::make_shared<Switch>();
  sw->setOnTintColor(Color::rgba(0, 0.69, 0.816, 1));
  sw->setOn(on);
  return sw;
}

}  // namespace routertablet

RouterBarPage::RouterBarPage(std::string nibName, int64_t pageCode)
    : RebootFormVC(std::move(nibName)), pageCode_(pageCode) {}

// Only the list's entries are raised to upper case, so the name passed in must be upper case
// already: an entry "5g" matches "5G", while asking for "5g" would match nothing.
bool RouterBarPage::deviceHasFeature(const Value& device, const char* name) {
  const Value features = device.value("device_feature", Value::array());
  if (!features.is_array()) return false;
  for (const auto& f : features) {
    if (!f.is_string()) continue;
    std::string up = f.get<std::string>();
    // The lambda takes an unsigned char because toupper is undefined for negative char values.
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char ch) { return std::toupper(ch); });
    if (up == name) return true;
  }
  return false;
}

bool RouterBarPage::isOurDevice(const Value& device) {
  const Value apps = device.value("app", Value::array());
  if (!apps.is_array()) return false;
  const std::string name = platform::app::infoString("CFBundleName");
  const std::string display = platform::app::infoString("CFBundleDisplayName");
  for (const auto& a : apps)
    if (a.is_string() && (a.get<std::string>() == name || a.get<std::string>() == display)) return true;
  return false;
}

RouterBarPage::~RouterBarPage() {
  if (loadTimer_) loadTimer_->invalidate();
}

// The request list is replaced, not extended, so a second call leaves no old reads behind. With
// groups {1, 2} and both bands the list becomes 1, 2, 258, 259.
void RouterBarPage::takeArguments(const Value& arguments, std::vector<int64_t> groupReads) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  router_ = arguments_.value("InfoDict", Value::object());
  // A value under "InfoDict" that is not an object is replaced by an empty one, which the lookups
  // below can take.
  if (!router_.is_object()) router_ = Value::object();
  number_ = platform::stringValue(router_, "korvono");
  has24_ = deviceHasFeature(router_, "2.4G");
  has5_ = deviceHasFeature(router_, "5G");
  requests_ = std::move(groupReads);
  if (has24_) requests_.push_back(258);
  if (has5_) requests_.push_back(259);
}

std::string RouterBarPage::routerTitle() const {
  std::string title = platform::stringValue(router_, "name");
  if (title.empty()) title = platform::stringValue(router_, "model");
  if (title.empty()) title = number_;
  return title;
}

bool RouterBarPage::isOurs() const {
  return isOurDevice(router_);
}

// The page bar is held weakly; once it is gone the call does nothing.
void RouterBarPage::setToolbar(bool enable) {
  if (auto list = pageCTL_.lock()) list->setSegmentEnable(enable, pageCode_, *this);
}

void RouterBarPage::stopLoadTimer() {
  if (loadTimer_) loadTimer_->invalidate();
  loadTimer_.reset();
}

void RouterBarPage::showNotOursHint(const std::string& testId) {
  if (hint_) return;
  hint_ = std::make_shared<Label>(Rect{218, 308, 395, 50});
  hint_->setText(platform::L("LBSTR_PLEASE_CHOSE_MYAPP_TAB"));
  hint_->setNumberOfLines(0);
  hint_->setTestId(testId);
  view()->addSubview(hint_);
}

void RouterBarPage::requestConfiguration() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  Value list = Value::array();
  for (int64_t r : requests_) list.push_back(r);
  hub->routerGetConfiguration(number_, list, std::static_pointer_cast<RouterBarPage>(shared_from_this()));
}

// The page must already be owned by a shared_ptr, since shared_from_this is used here. The
// segments are not turned on again in this class; that is left to the derived page.
void RouterBarPage::readRouter() {
  setToolbar(false);
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->routerClose(number_);
  requestConfiguration();
  // Stopping the earlier timer keeps a repeated read from being cut short by the time-out of the
  // one before.
  stopLoadTimer();
  std::weak_ptr<RouterBarPage> weak = std::static_pointer_cast<RouterBarPage>(shared_from_this());
  loadTimer_ = platform::Timer::scheduled(
      kLoadTimeoutSeconds, false,
      [weak](platform::Timer&) {
        auto s = weak.lock();
        if (!s) return;
        // Cleared before the handler runs, so isLoadTimerRunning is already false there and a new
        // read started by the handler keeps its own timer.
        s->loadTimer_.reset();
        s->onLoadTimeout();
      },
      weak);
}
