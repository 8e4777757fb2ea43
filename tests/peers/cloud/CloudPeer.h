#pragma once
// The simulated cloud service on 127.0.0.1: one HTTP and one HTTPS port (a test CA certificate
// made at start, written to a file the client trusts). Areas register their routes on both ports
// from their own source file: the recording service (CloudPeerRecording.cpp) now; the REST API and
// the feature file later.
//
// Recording service: "/me/nvr/list/initiate", "/me/nvr/info/preview", "/me/nvr/info/timeline",
// "/me/device/events", all POST with "access_token" in the query and a {"data": {...}} body with
// integer "start_ts"/"end_ts" and the string fields "asc", "type", "livedelay", "sort". Segments
// and events come from a scripted store, those whose start (or time stamp) lies in the window, in
// order, pageSize per answer with "has_more". Every window asked for is logged.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/HttpPeer.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class CloudPeer {
 public:
  struct Options {
    std::string token = "cloud-token-1";
    std::filesystem::path caFile;  // where the certificate goes; a temporary file when empty
  };

  CloudPeer();
  explicit CloudPeer(Options options);
  ~CloudPeer();
  CloudPeer(const CloudPeer&) = delete;
  CloudPeer& operator=(const CloudPeer&) = delete;

  HttpPeer& http() { return *http_; }
  HttpPeer& https() { return *https_; }
  // "127.0.0.1:<port>" of one of the ports, as the client's "site".
  std::string site(bool tls = true) const;
  const std::filesystem::path& caFile() const { return caFile_; }
  const std::string& token() const { return options_.token; }
  void setToken(std::string token);

  // ---- recording service ----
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
  enum class RecordingFault {
    None,
    Status500,  // 500 with a body
    NoData,     // 200 {"error": ...}
    NonJson,    // 200 with HTML
    Array,      // 200 with a JSON array
    StuckMore,  // the window's first page again and again, always "has_more" 1
    HostileId,  // "tessara_id" of the answer holds SQL
    Stall,      // read the request, never answer
  };

  void addSegment(const std::string& tessaraId, Segment s);
  void addEvent(const std::string& tessaraId, Event e);
  // Segments or events of a whole range at once (count per day, evenly spread).
  void fillDays(const std::string& tessaraId, int64_t fromMs, int days, int segmentsPerDay, int eventsPerDay);
  void setPageSize(size_t n);
  // A fault on one path ("" = all four) for the next `times` requests (-1 all).
  void setRecordingFault(const std::string& path, RecordingFault fault, int times = -1);
  std::vector<Window> windows() const;
  std::vector<Window> windows(const std::string& path) const;
  void clearWindows();
  // How many requests are being held by Stall right now.
  int stalled() const { return stalled_.load(); }

 private:
  void addRecordingRoutes();
  // Preview pictures ("/me/nvr/picture/..."), "/me/nvr/list/video.m3u8?session=" and its MPEG-TS
  // segments (CloudPeerMedia.cpp).
  void addMediaRoutes();
  using Route = std::function<void(HttpExchange&)>;
  void route(const std::string& path, Route handler);
  bool checkToken(HttpExchange& ex);

  struct Recording;
  Options options_;
  std::filesystem::path caFile_;
  bool ownCaFile_ = false;
  std::shared_ptr<const TlsCert> cert_;
  std::unique_ptr<HttpPeer> http_;
  std::unique_ptr<HttpPeer> https_;
  mutable std::mutex mu_;
  std::shared_ptr<Recording> recording_;  // shared: its type is known only to its own file
  std::atomic<int> stalled_{0};
};

}  // namespace tessara::peers
