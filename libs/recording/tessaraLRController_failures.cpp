// Failed commands, the single relogin-and-retry after a router's 401, and the combined command that
// collects the unbind mappings of every paired router.
#include "libs/myDebugModule/myDebugPrint.h"
#include "tessaraLRController.h"

using platform::Value;

namespace {

double number(const Value& params, const char* key) {
  return platform::doubleValue(params.value(key, Value("0")));
}

}  // namespace

// The callback holds the controller weakly, so a reply arriving after its end does nothing, and it
// owns a copy of the parameters because a retry rebuilds the command from them.
LocalRecordingAPIs::FailCallback tessaraLRController::failureHandler(uint64_t cmdType, bool isCamera, Value parameters,
                                                                     bool retried) {
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  return [weak, cmdType, isCamera, parameters = std::move(parameters), retried](const std::string& code,
                                                                                const std::string& message) {
    if (auto self = weak.lock()) self->handleError(cmdType, isCamera, parameters, code, message, retried);
  };
}

// A first attempt's failure leaves the flag alone, since it may belong to another command whose
// relogin is still running.
void tessaraLRController::endRetryIf(bool retried) {
  if (retried) _isRetry = false;
}

void tessaraLRController::requestErrorHandlingWIthCommandType(uint64_t cmdType, bool isCamera, const Value& parameters,
                                                              const std::string& errorCode,
                                                              const std::string& message) {
  handleError(cmdType, isCamera, parameters, errorCode, message, false);
}

// A camera command, or any code but 401, is answered at once. A router's first 401 is not answered
// here: it starts a relogin, and the answer comes from the repeated command or from refused.
void tessaraLRController::handleError(uint64_t cmdType, bool isCamera, const Value& parameters,
                                      const std::string& errorCode, const std::string& message, bool retried) {
  const std::string target = platform::stringValue(parameters, "targetTessaraNo");
  const Value failure = {{"statusCode", errorCode}, {"message", message}, {"result", "fail"}};
  const bool is401 = errorCode == "401";
  if (isCamera || !is401) {
    endRetryIf(retried);
    // A negative code changes the answered type: "-1" goes out as lrCmdConnectionFail, "500" under
    // cmdType.
    answer(platform::intValueOf(errorCode) < 0 ? lrCmdConnectionFail : cmdType, failure, target);
    return;
  }
  if (_isRetry || retried) {
    // The command chain has had its relogin: a second 401 is the answer.
    _isRetry = false;
    answer(cmdType, failure, target);
    return;
  }
  // Set before the relogin starts, so another 401 arriving meanwhile is answered instead of
  // starting a second one.
  _isRetry = true;
  const Role role =
      (cmdType == lrCmdSetUnbindMapping || cmdType == lrCmdRouterUnbindList) ? Role::StorageSetting : Role::StorageMgr;
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  // Each way the relogin can fail ends here. Without clearing the flag, the next command's 401
  // would get no relogin.
  auto refused = [weak, cmdType, target](const std::string&, const std::string&) {
    auto self = weak.lock();
    if (!self) return;
    self->_isRetry = false;
    self->answer(cmdType, Value{{"statusCode", "401"}, {"message", "Unauthorized"}, {"result", "fail"}}, target);
  };
  // The relogin goes through the client the command used; when the role has meanwhile passed to
  // another device (or closed) there is nothing to relog in and the failure is the answer.
  const RoleSlot& s = slot(role);
  if (!s.client || numberOf(s.entry) != target) {
    refused("401", "Unauthorized");
    return;
  }
  std::weak_ptr<LocalRecordingAPIs> client = s.client;
  retryWithRole(
      role,
      [weak, cmdType, parameters, client, refused](Value) {
        auto self = weak.lock();
        if (!self) return;
        auto c = client.lock();
        // A completed login call is not taken as proof: the client must still exist and report
        // itself logged in before the repeat.
        if (!c || !c->checkLogin()) {
          refused("401", "Unauthorized");
          return;
        }
        self->retryCommandType(cmdType, parameters);
      },
      refused);
}

void tessaraLRController::retryWithRole(Role role, LocalRecordingAPIs::CompleteCallback complete,
                                        LocalRecordingAPIs::FailCallback fail) {
  RoleSlot& s = slot(role);
  if (!s.client) {
    if (fail) fail("401", "Unauthorized");
    return;
  }
  s.client->retryLoginWithComplete(std::move(complete), std::move(fail));
}

// Rebuilds the command from its saved parameters, which need both keys: "tessara_no" names the
// device to ask, "targetTessaraNo" the one the failure answer is for.
void tessaraLRController::retryCommandType(uint64_t cmdType, const Value& p) {
  const std::string no = platform::stringValue(p, "tessara_no");
  bool sent = false;
  switch (cmdType) {
    case lrCmdPlaylist:
      sent = playlist(no, number(p, "startTime"), number(p, "endTime"), true);
      break;
    case lrCmdPreviewImage:
      sent = preview(no, number(p, "timestamp"), true);
      break;
    case lrCmdTimeline:
      sent = timeline(no, number(p, "startTime"), number(p, "endTime"), true);
      break;
    case lrCmdEventList:
      sent = events(no, number(p, "startTime"), number(p, "endTime"), true);
      break;
    case lrCmdSetUnbindMapping:
      sent = setUnbindMapping(no, platform::stringValue(p, "volumID"), true);
      break;
    case lrCmdRouterUnbindList:
      sent = routerUnbindList(no, true);
      break;
    case lrCmdRecordRange:
      sent = recordRange(no, true);
      break;
    case lrCmdDiskUsage:
      sent = getPairedDiskUsageWithTessaraId(no);
      break;
    // A type without a case leaves sent false and is answered with the 401 below.
    default:
      break;
  }
  if (sent) return;
  // The role went away between the relogin and the repeat: the command still gets its answer.
  _isRetry = false;
  answer(cmdType, Value{{"statusCode", "401"}, {"message", "Unauthorized"}, {"result", "fail"}},
         platform::stringValue(p, "targetTessaraNo"));
}

// ---- the combined command ----

bool tessaraLRController::comboTakes(uint64_t cmdType, const std::string& no) const {
  if (!isRunComboCmd() || _comboCmd->cmdIndex >= _comboCmd->cmdQueue.size()) return false;
  const auto& step = _comboCmd->cmdQueue[_comboCmd->cmdIndex];
  // A connection failure does not tell which command failed, so it matches whatever step is
  // current, if the number agrees.
  if (step->cmdType != cmdType && cmdType != lrCmdConnectionFail) return false;
  return platform::stringValue(step->cmdParameter, "tessara_no") == no;
}

// A null result marks the failure and the queue moves on, so one router's failure does not end the
// collection.
void tessaraLRController::comboStepFailed() {
  runComboCmd(false, Value());
}

// Runs one step per call. Unless firstRun is set, lastResult is first stored with the current step
// and the index advances: the answer to step 0 is kept in step 0 and starts step 1.
void tessaraLRController::runComboCmd(bool firstRun, const Value& lastResult) {
  auto combo = _comboCmd;  // a step may end the command while it runs
  if (!combo || combo->cmdQueue.empty()) return;
  if (!firstRun) {
    if (combo->cmdIndex < combo->cmdQueue.size()) combo->cmdQueue[combo->cmdIndex]->cmdResult = lastResult;
    ++combo->cmdIndex;
  }
  if (combo->cmdIndex >= combo->cmdQueue.size()) {
    _comboCmd.reset();
    return;
  }
  const auto step = combo->cmdQueue[combo->cmdIndex];
  const std::string no = platform::stringValue(step->cmdParameter, "tessara_no");
  switch (step->cmdType) {
    case lrCmdLogin: {
      const bool isSetting = platform::boolValue(step->cmdParameter.value("isSetting", Value(false)));
      // The login may have been answered inside the call, so the step is failed only if this
      // command and step are still current. Testing _comboCmd first keeps the index in range, as a
      // finished queue is no longer held there.
      if (!deviceLogInWithTessaraId(no, isSetting) && _comboCmd == combo && combo->cmdQueue[combo->cmdIndex] == step)
        comboStepFailed();
      break;
    }
    case lrCmdRouterUnbindList:
      routerUnbindList(no, false);
      break;
    case lrCmdLogout:
      // A router whose login failed holds no role: nothing would answer its logout.
      if (roleHolding(no, {Role::StorageMgr, Role::Streamer, Role::StorageSetting}) == Role::None)
        comboStepFailed();
      else
        deviceLogOutWithTessaraId(no);
      break;
    case lrCmdAllRouterUnbindList:
      finishCollection();
      break;
    default:
      comboStepFailed();
      break;
  }
}

// Each mapping is tagged with its router's number, which the merged list would otherwise lose. A
// failed router adds no mappings but is still numbered: routers 11 and 12, with 12 failing, give
// "11;12;" and "success".
void tessaraLRController::finishCollection() {
  auto combo = _comboCmd;
  if (!combo) return;
  Value list = Value::array();
  std::string numbers;
  for (const auto& step : combo->cmdQueue) {
    if (step->cmdType != lrCmdRouterUnbindList) continue;
    const std::string no = platform::stringValue(step->cmdParameter, "tessara_no");
    const Value& r = step->cmdResult;
    if (r.is_object() && platform::stringValue(r, "result") == "success") {
      const Value data = r.value("data", Value::array());
      if (data.is_array())
        for (Value element : data) {
          if (!element.is_object()) continue;
          element["router_no"] = no;
          list.push_back(std::move(element));
        }
    }
    numbers += no + ";";
  }
  // Cleared before answering, so a receiver that asks for a new collection is not stopped by the
  // one just finished.
  _comboCmd.reset();
  answer(lrCmdRouterUnbindList, Value{{"unmapping_list", list}, {"result", "success"}}, numbers);
}

bool tessaraLRController::getAllRouterUnbindMappingList() {
  // A collection under way answers for itself; a second call must not cut it short.
  if (_comboCmd) return true;
  if (_routerPairedList.size() == 1 && storageSetting_.client &&
      numberOf(storageSetting_.entry) == numberOf(_routerPairedList.front())) {
    getRouterUnbindMappingList(numberOf(_routerPairedList.front()));
    return true;
  }
  auto combo = std::make_shared<lrComboCmd>(lrCmdAllRouterUnbindList);
  auto add = [&](uint64_t type, Value params) {
    auto info = std::make_shared<lrCmdInfo>();
    info->cmdType = type;
    info->cmdParameter = std::move(params);
    info->cmdResult = Value();
    combo->cmdQueue.push_back(info);
  };
  EntryList routers = _routerPairedList;
  // The router already holding the setting role is asked first, without a login, and removed from
  // the copy so it is not asked twice. With A held, B offline and C online the queue is A list, A
  // logout, C login, C list, C logout and the closing step.
  if (storageSetting_.entry) {
    const std::string s = numberOf(storageSetting_.entry);
    add(lrCmdRouterUnbindList, Value{{"tessara_no", s}});
    add(lrCmdLogout, Value{{"tessara_no", s}});
    std::erase_if(routers, [&](const Entry& e) { return numberOf(e) == s; });
  }
  for (const auto& r : routers) {
    // An offline router is skipped; the routers after it are still asked.
    if (platform::stringValue(*r, "online") != "1") continue;
    const std::string no = numberOf(r);
    add(lrCmdLogin, Value{{"tessara_no", no}, {"isSetting", true}});
    add(lrCmdRouterUnbindList, Value{{"tessara_no", no}});
    add(lrCmdLogout, Value{{"tessara_no", no}});
  }
  // Sends nothing itself: reaching it runs finishCollection, so an answer comes even when no
  // router could be asked.
  add(lrCmdAllRouterUnbindList, Value::object());
  _comboCmd = combo;
  myDebugPrint(kTrace, "%p <> %s steps=%zu\n", static_cast<void*>(this), __func__, combo->cmdQueue.size());
  runComboCmd(true, Value());
  return true;
}
