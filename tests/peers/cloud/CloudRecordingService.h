#pragma once
// The cloud's recording service as a set of routes any simulated cloud server can carry: the test
// cloud (CloudPeer, a fixed token) and the home network's REST cloud (CloudRestPeer, the tokens it
// issued) serve the same data the same way.
//
// Routes: "/me/nvr/list/initiate", "/me/nvr/info/preview", "/me/nvr/info/timeline",
// "/me/device/events", all POST with "access_token" in the query and a {"data": {...}} body with
// integer "start_ts"/"end_ts" and the string fields "asc", "type", "livedelay", "sort". Segments
// and events come from a scripted store, those whose start (or time stamp) lies in the window, in
// order, pageSize per answer with "has_more". Every window asked for is logged. Media: preview
// pictures ("/me/nvr/picture/...", named in the preview answer on the host and scheme the client
// asked), event snapshots ("/me/nvr/info/snapshot"), and "/me/nvr/list/video.m3u8?session=" with its
// MPEG-TS segments.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "peers/HttpPeer.h"

namespace tessara::peers {

class CloudRecordingService {
 public:
  struct Segment {
    int64_t start, end;
  };
  struct Event {
    int64_t id;
    int64_t timestamp;
    std::string source = "motion";
    std::string name = "Motion";
    std::string policy = "1";
  };
  struct Window {
    std::string path;
    std::string tessaraId;
    int64_t start = 0, end = 0;
    bool tls = false;
  };
  enum class Fault {
    None,
    Status500,  // 500 with a body
    NoData,     // 200 {"error": ...}
    NonJson,    // 200 with HTML
    Array,      // 200 with a JSON array
    StuckMore,  // the window's first page again and again, always "has_more" 1
    HostileId,  // "tessara_id" of the answer holds SQL
    Stall,      // read the request, never answer
  };
  // Whether a request's "access_token" is one the cloud accepts.
  using TokenCheck = std::function<bool(const std::string& token)>;

  explicit CloudRecordingService(TokenCheck tokenOk);
  CloudRecordingService(const CloudRecordingService&) = delete;
  CloudRecordingService& operator=(const CloudRecordingService&) = delete;

  // Registers every route on the server (it must outlive neither this nor its own stop()).
  void attach(HttpPeer& server);

  void addSegment(const std::string& tessaraId, Segment s);
  void addEvent(const std::string& tessaraId, Event e);
  // Segments or events of a whole range at once (count per day, evenly spread).
  void fillDays(const std::string& tessaraId, int64_t fromMs, int days, int segmentsPerDay, int eventsPerDay);
  void setPageSize(size_t n);
  // A fault on one path ("" = all four) for the next `times` requests (-1 all).
  void setFault(const std::string& path, Fault fault, int times = -1);
  std::vector<Window> windows() const;
  std::vector<Window> windows(const std::string& path) const;
  void clearWindows();
  // How many requests are being held by Stall right now.
  int stalled() const { return stalled_.load(); }

 private:
  void serveQuery(HttpExchange& ex);
  bool checkToken(HttpExchange& ex);

  struct FaultLeft {
    Fault kind = Fault::None;
    int times = 0;
  };
  TokenCheck tokenOk_;
  mutable std::mutex mu_;
  std::map<std::string, std::vector<Segment>> segments_;
  std::map<std::string, std::vector<Event>> events_;
  size_t pageSize_ = 50;
  std::map<std::string, FaultLeft> faults_;  // by path; "" for all
  std::vector<Window> windows_;
  std::atomic<int> stalled_{0};
};

}  // namespace tessara::peers
