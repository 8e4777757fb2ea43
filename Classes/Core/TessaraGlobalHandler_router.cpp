// The router road of the hub: a router page's configuration, internet, client and visit-history
// reads, its changed setting groups and the apply with its reboot count-down, all through the
// router handler; the handler's answers and events become RouterResponseData for the one
// registered router page.
#include <optional>
#include <utility>

#include "Classes/Utility/myUIString.h"
#include "TessaraGlobalHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"

using platform::Value;

namespace {

// A read waiting for the command slot looks again every half second, at most for the longest
// command time-out (180 s).
constexpr double kRouterReadWaitStep = 0.5;
constexpr int kRouterReadWaitTicks = 360;
// Device progress kind of a router reboot.
constexpr uint64_t kProgressReboot = 2;
// Router event record types the hub tells apart.
constexpr uint64_t kEventParameter = 0, kEventTunnelReady = 1, kEventTimeout = 2, kEventRouterError = 3,
                   kEventNotReachable = 5, kEventFirmware = 6, kEventError = 7;

void answer(const std::shared_ptr<RouterDelegate>& screen, RouterResponseData data) {
  if (screen) screen->onRouterDidReceiveData(data);
}

Value optText(const std::optional<std::string>& text) {
  return text ? Value(*text) : Value();
}

// The command slot is the router road's when it is free or holds one of its reads. The handler
// repeats a read on its own after a restart, long after the page's read ended: that answer must
// not free (nor close the progress of) a scan or binding that took the slot meanwhile, or their own
// answer would find the slot empty and be dropped.
bool routerOwnsSlot(uint64_t command) {
  return command == TessaraGlobalHandler::kCommandNone ||
         (command >= TessaraGlobalHandler::kCommandRouterConfiguration &&
          command <= TessaraGlobalHandler::kCommandRouterVisitHistory) ||
         command == TessaraGlobalHandler::kCommandRouterApply;
}

}  // namespace

void TessaraGlobalHandler::setRouterHandler(std::shared_ptr<RouterHanlder> handler) {
  routerHandler_ = std::move(handler);
  if (routerHandler_) routerHandler_->setDelegate(std::weak_ptr<RouterHanlderDelegate>(shared_from_this()));
}

// Taking the slot from a binding, a scan or a sign-in would hand their answer to the router road:
// they would end in the progress time-out instead. A router page in a column behind the setup
// wizard reads again on its own (the end of a restart's count-down), so its read waits for the
// slot. A slot that never frees within the longest command time-out is taken as before.
void TessaraGlobalHandler::routerRead(std::weak_ptr<RouterDelegate> asker, std::function<void()> read) {
  if (routerOwnsSlot(currExecuteCommand_)) {
    dropWaitingRouterRead();
    read();
    return;
  }
  waitingRouterRead_ = std::move(read);
  waitingRouterReader_ = std::move(asker);
  if (routerReadWaitTimer_) return;
  routerReadWaitTicks_ = 0;
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  routerReadWaitTimer_ = platform::Timer::scheduled(
      kRouterReadWaitStep, true,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->startWaitingRouterRead();
      },
      weak_from_this());
}

void TessaraGlobalHandler::startWaitingRouterRead() {
  if (!routerOwnsSlot(currExecuteCommand_) && ++routerReadWaitTicks_ < kRouterReadWaitTicks) return;
  auto read = std::move(waitingRouterRead_);
  // A page gone meanwhile needs no read, nor the progress it would show.
  bool pageGone = waitingRouterReader_.expired();
  dropWaitingRouterRead();
  if (read && !pageGone) read();
}

void TessaraGlobalHandler::dropWaitingRouterRead() {
  waitingRouterRead_ = nullptr;
  waitingRouterReader_.reset();
  if (routerReadWaitTimer_) routerReadWaitTimer_->invalidate();
  routerReadWaitTimer_.reset();
}

void TessaraGlobalHandler::routerGetConfiguration(const std::string& tessaraNo, const Value& features,
                                                  std::weak_ptr<RouterDelegate> delegate) {
  routerRead(delegate, [this, tessaraNo, features, delegate] {
    routerDelegate_ = delegate;
    currExecuteCommand_ = kCommandRouterConfiguration;
    if (routerHandler_ && routerHandler_->getRouterConfiguration(tessaraNo, features))
      showProgressHUD(true, 1, platform::localizedString("INDICATOR_CONNECTING"), nullptr);
  });
}

void TessaraGlobalHandler::routerGetInternet(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate) {
  routerRead(delegate, [this, tessaraNo, delegate] {
    routerDelegate_ = delegate;
    currExecuteCommand_ = kCommandRouterInternet;
    if (routerHandler_ && routerHandler_->getRouterInternet(tessaraNo)) showProgressHUD(true, 1, std::nullopt, nullptr);
  });
}

void TessaraGlobalHandler::routerGetClient(const std::string& tessaraNo, std::weak_ptr<RouterDelegate> delegate) {
  routerRead(delegate, [this, tessaraNo, delegate] {
    routerDelegate_ = delegate;
    currExecuteCommand_ = kCommandRouterClient;
    if (routerHandler_) routerHandler_->getRouterClient(tessaraNo);
  });
}

void TessaraGlobalHandler::routerGetClientVisitHistory(const std::string& tessaraNo,
                                                       std::weak_ptr<RouterDelegate> delegate) {
  routerRead(delegate, [this, tessaraNo, delegate] {
    routerDelegate_ = delegate;
    currExecuteCommand_ = kCommandRouterVisitHistory;
    if (routerHandler_ && routerHandler_->getRouterClientHistory(tessaraNo))
      showProgressHUD(true, 1, platform::localizedString("INDICATOR_CONNECTING"), nullptr);
  });
}

void TessaraGlobalHandler::routerClose(const std::string& tessaraNo) {
  routerDelegate_.reset();
  pendingRouterApply_.reset();
  dropWaitingRouterRead();
  if (routerHandler_) routerHandler_->routerCloseTunnel(tessaraNo);
  // The closed road answers no more: a read still running would hold the slot and its progress
  // until the progress time-out, and nothing else could start meanwhile.
  if (currExecuteCommand_ != kCommandNone && routerOwnsSlot(currExecuteCommand_)) {
    if (currExecuteCommand_ != kCommandRouterClient && iProgressHUDStackCount() > 0)
      showProgressHUD(false, 1, std::nullopt, nullptr);
    currExecuteCommand_ = kCommandNone;
  }
}

void TessaraGlobalHandler::routerAddModifiedSettings(const Value& settings, const std::string& key) {
  if (routerHandler_) routerHandler_->addModifiedSettings(settings, key);
}

void TessaraGlobalHandler::routerRemoveModifiedSettingsForKey(const std::string& key) {
  if (routerHandler_) routerHandler_->removeModifiedSettingsForKey(key);
}

bool TessaraGlobalHandler::routerApplySettingsAndReboot(const std::string& tessaraNo, uint64_t rebootSeconds,
                                                        const std::shared_ptr<platform::ui::View>& inView,
                                                        std::weak_ptr<CountdownProgressDelegate> delegate) {
  if (!routerHandler_ || !routerHandler_->applySettingsAndReboot(tessaraNo)) return false;
  // The count-down starts when the router took everything: a refusal must leave the page as it
  // was, with the user's changes, instead of counting down to a router that did not restart.
  pendingRouterApply_ = PendingRouterApply{tessaraNo, rebootSeconds, inView, std::move(delegate)};
  currExecuteCommand_ = kCommandRouterApply;
  const bool tablet = platform::ui::Application::shared().isPad();
  showProgressHUD(true, tablet ? 2 : 1, platform::localizedString("INDICATOR_CONNECTING"), tablet ? inView : nullptr);
  return true;
}

void TessaraGlobalHandler::didApplySettingsFinished(bool success, const RouterEventData& event) {
  auto pending = std::exchange(pendingRouterApply_, std::nullopt);
  // Without the apply's command the wait ended already (the progress time-out answered the page,
  // or the page closed the router): the answer has nobody to show it to.
  if (currExecuteCommand_ != kCommandRouterApply || !pending) return;
  showProgressHUD(false, 1, std::nullopt, nullptr);
  currExecuteCommand_ = kCommandNone;
  // The page that applied hears the outcome, also when a page it opened (a client's visit log)
  // was the last to read.
  std::shared_ptr<RouterDelegate> asker = std::dynamic_pointer_cast<RouterDelegate>(pending->delegate.lock());
  if (!asker) asker = routerDelegate();
  if (success) {
    if (deviceProgressRecorder_)
      deviceProgressRecorder_(kProgressReboot, true,
                              Value{{"korvono", pending->tessaraNo}, {"mac", optText(getCurrRemoteDeviceMac())}},
                              Value{{"reboot_time", pending->rebootSeconds}});
    const bool tablet = platform::ui::Application::shared().isPad();
    const double seconds = static_cast<double>(pending->rebootSeconds);
    showProgressHUD(true, tablet ? 2 : 1, seconds, seconds, platform::localizedString("UI_BTN_REBOOT") + "...",
                    tablet ? pending->inView.lock() : nullptr, pending->delegate);
    RouterResponseData r;
    r.event = 0x109;  // taken: the page's own wait for the restarted router starts
    r.data = event.data();
    r.connType = event.iConnectType();
    answer(asker, std::move(r));
    return;
  }
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("ROUTER_APPLY_REFUSED"), {}, 2305);
  RouterResponseData r;
  r.event = 0x104;
  r.data = event.data();
  r.connType = event.iConnectType();
  answer(asker, std::move(r));
}

void TessaraGlobalHandler::didGetConfigurationFinished(bool success, const Value& data) {
  RouterResponseData r;
  r.event = success ? 0x100 : 0x101;
  r.data = routerHandler_ ? routerHandler_->routerData() : std::shared_ptr<routerDataPool>();
  r.connType = platform::intValue(data.value("TSI Connect Type", Value(0)));
  answer(routerDelegate(), std::move(r));
  if (deviceProgressRecorder_)
    deviceProgressRecorder_(
        kProgressReboot, false,
        Value{{"korvono", optText(getCurrRemoteDeviceTessaraNo())}, {"mac", optText(getCurrRemoteDeviceMac())}},
        Value::object());
  if (!routerOwnsSlot(currExecuteCommand_)) return;
  showProgressHUD(false, 1, std::nullopt, nullptr);
  currExecuteCommand_ = kCommandNone;
}

void TessaraGlobalHandler::didGetDNSFinished(bool success, const Value& data) {
  RouterResponseData r;
  r.event = success ? 0x102 : 0x103;
  r.data = data;
  answer(routerDelegate(), std::move(r));
  if (!routerOwnsSlot(currExecuteCommand_)) return;
  showProgressHUD(false, 1, std::nullopt, nullptr);
  currExecuteCommand_ = kCommandNone;
}

void TessaraGlobalHandler::routerErrorAlert(const RouterEventData& event, bool withDelegate, int64_t tag) {
  const Value* data = std::any_cast<Value>(&event.data());
  const Value d = data ? *data : Value::object();
  std::weak_ptr<platform::ui::AlertViewDelegate> delegate;
  if (withDelegate) delegate = std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this());
  myUIString::sharedInstance()->tsiErrorAlert(platform::intValue(d.value("TSI Event", Value(0))),
                                              d.value("TSI Error Code", Value("")), delegate, true, tag);
}

void TessaraGlobalHandler::didReceiveEventData(const RouterEventData& event) {
  // While an apply waits, its outcome comes on its own (didApplySettingsFinished): a tunnel coming up
  // for it must neither free its command nor reach the page as a failure.
  if (currExecuteCommand_ == kCommandRouterApply) return;
  const uint64_t type = event.routerEventType();
  RouterResponseData r;
  r.data = event.data();
  r.strMessage = event.strMessage();
  r.connType = event.iConnectType();
  if (currExecuteCommand_ == kCommandRouterConfiguration) {
    if (type == kEventParameter || type == kEventError || type == kEventTimeout || type == kEventRouterError ||
        type == kEventNotReachable) {
      showProgressHUD(false, 1, std::nullopt, nullptr);
      if (type == kEventTimeout) {
        routerErrorAlert(event, true, kTagRouterConnection);
      } else if (type == kEventRouterError || type == kEventNotReachable) {
        routerErrorAlert(event, false, 2305);
      } else {
        routerErrorAlert(event, true, kTagRouterConnectionOk);
      }
      r.event = 0x101;
    } else if (type == kEventFirmware) {
      r.event = 0x108;
    } else {  // tunnel ready, 4 and "not added": the read goes on under its progress
      r.event = 0;
    }
    answer(routerDelegate(), std::move(r));
    return;
  }
  if (currExecuteCommand_ == kCommandRouterVisitHistory) {
    // The error display's end answers the page (event 0x104) through the progress road.
    showProgressHUD(false, 1, std::nullopt, nullptr);
    showCustomProgressHUDWithStatus(false);
    return;
  }
  r.event = 0x104;
  if (routerOwnsSlot(currExecuteCommand_)) {
    currExecuteCommand_ = kCommandNone;
    if (type != kEventTunnelReady) showProgressHUD(false, 1, std::nullopt, nullptr);
  }
  answer(routerDelegate(), std::move(r));
}
