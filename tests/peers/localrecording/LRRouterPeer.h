#pragma once
// A simulated router or storage device serving local recording: "form_login" answers
// "ok;<session>\r\n" for the account "admin" with the device password (a refusal page otherwise);
// "getrecordrange", "querytimerange", "queryevent", "getunbindmapping", "queryusedtime" and
// "unbindmapping" answer from a scripted store, each only when both "Authorization" and
// "Cookie: uid=" carry a live session (else 401). Sessions expire on demand.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "peers/localrecording/LRDevicePeer.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class LRRouterPeer : public LRDevicePeer {
 public:
  struct Span {
    int64_t from, to;
  };
  struct Event {
    int64_t time;
    std::string uid;
  };

  LRRouterPeer(std::string password, Options options = {});

  const std::string& password() const { return password_; }
  // The session the next login hands out (a fresh one per login by default).
  void setNextSession(std::string session);
  std::string lastSession() const;
  // Every session stops being accepted: the next operation gets 401.
  void expireSessions();

  // ---- the store ----
  void addSpan(const std::string& tessaraNo, Span span);
  void addEvent(const std::string& tessaraNo, Event event);
  void addMapping(const std::string& tessaraNo, const std::string& volume);
  platform::Value mappings() const;
  void setUsedTime(platform::Value answer);
  void setRecordRange(platform::Value data);
  // The range of one camera ("no" of the request); cameras without one get the common range.
  void setRecordRange(const std::string& tessaraNo, platform::Value data);

 private:
  bool checkSession(HttpExchange& ex);
  bool liveSession(const std::string& session) const;
  // "getplaylist.m3u8" (session as "access_token"), its MPEG-TS segments and "preimage" (session as
  // the cookie "uid=").
  void addPlaybackRoutes();
  void login(HttpExchange& ex);
  void timeRange(HttpExchange& ex);
  void events(HttpExchange& ex);

  std::string password_;
  mutable std::mutex mu_;
  std::set<std::string> sessions_;
  std::string nextSession_;
  std::string lastSession_;
  std::atomic<int> loginCount_{0};
  std::map<std::string, std::vector<Span>> spans_;
  std::map<std::string, std::vector<Event>> events_;
  platform::Value mappings_ = platform::Value::array();
  platform::Value usedTime_;
  platform::Value recordRange_ = platform::Value::array();
  std::map<std::string, platform::Value> cameraRanges_;
};

}  // namespace tessara::peers
