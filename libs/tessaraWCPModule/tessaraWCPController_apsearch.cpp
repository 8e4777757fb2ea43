// Access-point search: the request, the rewriting of an old device's list form, the list
// messages, and the report once the whole list is in (or at the result time).
#include <cmath>

#include "WCPDatagram.h"
#include "WCPFields.h"
#include "myDebug.h"
#include "myDebugPrint.h"
#include "platform/foundation/Settings.h"
#include "tessaraWCPController.h"
#include "wcp_base64.h"

namespace {
constexpr uint64_t kTraceBitTessaraWCPControllerApsearch = 0x10;
constexpr const char* kResultSelector = "responseAPSearchResult:";

// List messages a search may announce; a device that claims more is not answering a search.
int64_t maxApMessages() {
  return platform::settingInt("wcp", "apListMessagesMax", 16);
}

}  // namespace

int32_t tessaraWCPController::searchAP(const std::string& mac, const std::string& model, const std::string& pw,
                                       double resTime) {
  myDebugPrint(kTraceBitTessaraWCPControllerApsearch, "%p >> %s mac=%s model=%s pw=XXX", static_cast<void*>(this),
               "-[tessaraWCPController searchAP:withModel:withPW:withResTime:]", mac.c_str(), model.c_str());
  if (mac.empty() || model.empty()) return -2;
  lastCmd_.mac = mac, lastCmd_.model = model, lastCmd_.pw = pw;
  searchAPResArr_.clear();
  customResTimeout_ = -1;
  auto d = wcpSecureData("4;M=" + mac + ";D=" + model, mac, pw);
  if (!d) {
    customResTimeout_ = 0;
    return -1;
  }
  wcpMessageCount_ = 0;
  apMessagesAnnounced_ = 0;
  apSeenTexts_.clear();
  apSearchRunning_ = true;
  checkDevPW_ = getDevHasPW_ = getDevNetInfo_ = getDevToken_ = false;
  registerPending("4", mac, 10);
  broadcast(*d);
  platform::cancelPreviousPerformRequests(this, kResultSelector);
  auto weak = weakSelf();
  platform::performAfter(
      std::weak_ptr<const void>(weak), resTime > 0 ? resTime : 10.0,
      [weak] {
        if (auto s = weak.lock()) s->responseAPSearchResult(WCP_EVENT_SEARCH_AP_SUCCESS);
      },
      kResultSelector);
  return 0;
}

std::string tessaraWCPController::apSearchResultCheck(std::span<const uint8_t> datagram,
                                                      const std::string& content) const {
  for (const auto& f : wcp::split(content, ';'))
    if (f.starts_with("L=")) return content;
  if (datagram.size() < 14) return content;
  std::shared_ptr<deviceWCPInfo> sender;
  for (const auto& d : discovResArr_) {
    const auto b = wcp::macBytes(d->mac().value_or(""));
    if (std::equal(b.begin(), b.end(), datagram.begin() + 8)) {
      sender = d;
      break;
    }
  }
  if (!sender || sender->wcpVer() >= 2.0f) return content;
  return wcp::rewriteOldAccessPointList(content);
}

void tessaraWCPController::searchAPParsing(const Fields& fields) {
  if (!apSearchRunning_) return;
  // A duplicated datagram carries the same text: count each list message once.
  std::string whole;
  for (const auto& f : fields) whole += f + ";";
  if (!apSeenTexts_.insert(whole).second) return;
  int32_t noted = -1;
  std::string mac;
  for (const auto& f : fields) {
    if (f.starts_with("M=")) {
      mac = wcp::valueOf(f);
    } else if (f.starts_with("R=")) {
      if (!wcp::boolOf(wcp::valueOf(f))) {
        searchAPResArr_.push_back(mac);
        noted = WCP_EVENT_SEARCH_AP_FAIL;
      }
    } else if (f.starts_with("A=")) {
      ++wcpMessageCount_;
      const int64_t announced = wcp::intOf(wcp::valueOf(f));
      if (announced < 1 || announced > maxApMessages()) {
        // A count no list can have: the device's answer is not a list to show.
        searchAPResArr_.push_back(mac.empty() ? lastCmd_.mac : mac);
        noted = WCP_EVENT_SEARCH_AP_FAIL;
        break;
      }
      apMessagesAnnounced_ = static_cast<uint64_t>(announced);
      if (wcpMessageCount_ == apMessagesAnnounced_) noted = WCP_EVENT_SEARCH_AP_SUCCESS;
    } else if (f.starts_with("L=")) {
      const std::string list = f.substr(2);
      if (list.empty()) continue;
      for (const auto& entry : wcp::split(list, '&')) {
        auto ap = wcp::accessPointFromEntry(entry);
        // A network without a name cannot be chosen or joined: it is no entry of the list.
        if (!ap->ssid() || ap->ssid()->empty()) continue;
        searchAPResArr_.push_back(std::move(ap));
      }
    }
  }
  if (noted >= 0) responseAPSearchResult(noted);
}

void tessaraWCPController::responseAPSearchResult(int32_t event) {
  if (!apSearchRunning_) return;
  // At the result time, a list that did not arrive whole (or not at all) is a failure, not an
  // empty or partial success.
  if (event == WCP_EVENT_SEARCH_AP_SUCCESS &&
      (apSeenTexts_.empty() || (apMessagesAnnounced_ > 0 && wcpMessageCount_ < apMessagesAnnounced_))) {
    event = WCP_EVENT_SEARCH_AP_FAIL;
    searchAPResArr_.push_back(lastCmd_.mac);
  }
  apSearchRunning_ = false;
  mappingDic_["4"].erase(lastCmd_.mac);
  setupLog(eventString(event), myDebug::kLogTypeResult);
  platform::cancelPreviousPerformRequests(this, kResultSelector);
  myDebugPrint(kTraceBitTessaraWCPControllerApsearch, "WCP AP search result : %zu entries", searchAPResArr_.size());
  auto self = shared_from_this();
  report(event, searchAPResArr_);
}
