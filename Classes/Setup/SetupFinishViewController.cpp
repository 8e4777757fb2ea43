/*
 * Shows the last page of the setup and holds back its end until the new device is ready or the
 * checks run out. "Done" first judges the list given at creation; if that is not enough, a timer
 * and a device query take turns, and checkDeviceReady judges each answer. The finished_ and
 * polling_ flags guard the steps, so the completion block runs at most once and answers after the
 * end are dropped.
 */
#include "SetupFinishViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {

std::string lowercaseAnswer(std::string s) {
  // The cast is needed because std::tolower is undefined for negative values, which a plain char
  // can hold.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Accepts the different ways a flag may be written: true, 2, "1" and "YES" count as set, while 0,
// "0", null and objects do not.
bool truthy(const Value& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return platform::intValue(v) != 0;
  if (v.is_string()) {
    const std::string s = lowercaseAnswer(v.get<std::string>());
    return s == "1" || s == "true" || s == "yes";
  }
  return false;
}

}  // namespace

SetupFinishViewController::SetupFinishViewController(const DeviceWCPInfo& info, Value devList)
    : SetupViewController("", "", std::nullopt), bindingWCPInfo_(info), updatedList_(std::move(devList)) {}

std::shared_ptr<SetupFinishViewController> SetupFinishViewController::initWithWCPInfo(const DeviceWCPInfo& info,
                                                                                      const Value& devList) {
  return std::make_shared<SetupFinishViewController>(info, devList);
}

std::shared_ptr<SetupFinishViewController> SetupFinishViewController::self() {
  return std::static_pointer_cast<SetupFinishViewController>(shared_from_this());
}

void SetupFinishViewController::viewDidLoad() {
  SetupViewController::viewDidLoad();
  imageName = "setup_last_page";
  arDescription = {localizedString("SETUP_COMPLETED_CONTENT")};
  setTitle(localizedString("SETUP_COMPLETED"));
  std::weak_ptr<SetupFinishViewController> weak = self();
  auto& item = navigationItem();
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->clickBackButton();
  }));
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("UI_BTN_DONE"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->clickNextButton();
      }));
}

bool SetupFinishViewController::checkDeviceReady(const Value& list) {
  // Both sides without separators and in lower case: the cloud may write a MAC either way.
  const std::string mac = nsstring::filteredMAC(bindingWCPInfo_.mac().value_or(""));
  // An empty MAC address must not be compared, or it would match an entry whose own address is
  // empty.
  if (list.is_array() && !mac.empty()) {
    for (const auto& entry : list) {
      if (!entry.is_object()) continue;
      if (nsstring::filteredMAC(platform::stringValue(entry, "mac")) == mac) {
        serverInfo_ = entry;
        break;
      }
    }
  }
  // The entry found is kept between calls, so a list without the device is judged by the last
  // entry seen.
  if (!serverInfo_) return false;
  const Value& s = *serverInfo_;
  const bool online = s.contains("online") && truthy(s.at("online"));
  const bool port = s.contains("private_port") && platform::intValue(s.at("private_port")) != 0;
  // A missing password key passes, but one that is present and empty does not: an online device
  // with a port and password "" is not ready yet.
  const bool password = !s.contains("password") || platform::stringValue(s, "password") != "";
  return online && port && password;
}

void SetupFinishViewController::clickNextButton() {
  if (finished_ || polling_) return;
  if (checkDeviceReady(updatedList_)) {
    finish(true);
    return;
  }
  polling_ = true;
  ++retryCout_;
  scheduleCheck();
  TessaraGlobalHandler::sharedInstance()->showProgressHUD(true, 1, std::nullopt, view());
}

void SetupFinishViewController::scheduleCheck() {
  // Keeps at most one timer pending. The answer to a query schedules the next check, so queries do
  // not overtake each other.
  if (rTimer_) rTimer_->invalidate();
  std::weak_ptr<SetupFinishViewController> weak = self();
  rTimer_ = platform::Timer::scheduled(
      kCheckIntervalSeconds, false,
      [weak](platform::Timer&) {
        if (auto s = weak.lock()) s->onTimeCheck();
      },
      weak);
}

void SetupFinishViewController::onTimeCheck() {
  if (finished_) return;
  Value numbers = Value::array();
  // Tries "korvono", then "tessara_id", then the number kept from binding. With none of them the
  // query goes out with an empty array.
  std::string number = serverInfo_ ? platform::stringValue(*serverInfo_, "korvono") : std::string();
  if (number.empty() && serverInfo_) number = platform::stringValue(*serverInfo_, "tessara_id");
  if (number.empty()) number = boundTessaraNo_;
  if (!number.empty()) numbers.push_back(number);
  TessaraGlobalHandler::sharedInstance()->getDeviceInfo(numbers, std::weak_ptr<TessaraAccountDelegate>(self()));
}

void SetupFinishViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  // The back button clears polling_, so an answer still on its way then changes nothing.
  if (finished_ || !polling_) return;
  if (rTimer_) rTimer_->invalidate();
  rTimer_.reset();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The pointer form of any_cast gives null instead of throwing when the data has another type; an
  // empty list is judged in that case.
  const Value* list = std::any_cast<Value>(&data.data);
  if (checkDeviceReady(list ? *list : Value::array())) {
    hub->showProgressHUD(false, 1, std::nullopt, view());
    hub->refreshDeviceListWithDelegate({});
    finish(true);
    return;
  }
  if (retryCout_ < kMaxChecks) {
    ++retryCout_;
    scheduleCheck();
    return;
  }
  hub->showProgressHUD(false, 1, std::nullopt, view());
  // Bound but not seen online: say so rather than claim the device is ready.
  myUIString::sharedInstance()->errorAlert(localizedString("SETUP_COMPLETED"),
                                           localizedString("SETUP_BOUND_NOT_ONLINE"), {}, 2305);
  finish(false);
}

void SetupFinishViewController::finish(bool ready) {
  if (finished_) return;
  // Set before the block runs, so a call back into this page from there cannot finish it twice.
  // The block gets true in both outcomes; endedReady_ keeps the difference.
  finished_ = true;
  polling_ = false;
  endedReady_ = ready;
  // The block may take the page off the screen, and this keeps it alive until the call returns.
  auto keep = self();
  if (completionBlock_) completionBlock_(true);
}

// Leaves without calling the completion block. The progress display is taken down only if polling
// had put it up.
void SetupFinishViewController::clickBackButton() {
  if (rTimer_) rTimer_->invalidate();
  rTimer_.reset();
  if (polling_) TessaraGlobalHandler::sharedInstance()->showProgressHUD(false, 1, std::nullopt, view());
  polling_ = false;
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
