#pragma once
// The simulated cloud service on 127.0.0.1: one HTTP and one HTTPS port (a test CA certificate
// made at start, written to a file the client trusts), both carrying the recording service
// (CloudRecordingService) under one fixed access token.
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
#include "peers/cloud/CloudRecordingService.h"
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

  // ---- recording service (CloudRecordingService) ----
  using Segment = CloudRecordingService::Segment;
  using Event = CloudRecordingService::Event;
  using Window = CloudRecordingService::Window;
  using RecordingFault = CloudRecordingService::Fault;

  CloudRecordingService& recording() { return *recording_; }
  void addSegment(const std::string& tessaraId, Segment s) { recording_->addSegment(tessaraId, s); }
  void addEvent(const std::string& tessaraId, Event e) { recording_->addEvent(tessaraId, std::move(e)); }
  // Segments or events of a whole range at once (count per day, evenly spread).
  void fillDays(const std::string& tessaraId, int64_t fromMs, int days, int segmentsPerDay, int eventsPerDay) {
    recording_->fillDays(tessaraId, fromMs, days, segmentsPerDay, eventsPerDay);
  }
  void setPageSize(size_t n) { recording_->setPageSize(n); }
  // A fault on one path ("" = all four) for the next `times` requests (-1 all).
  void setRecordingFault(const std::string& path, RecordingFault fault, int times = -1) {
    recording_->setFault(path, fault, times);
  }
  std::vector<Window> windows() const { return recording_->windows(); }
  std::vector<Window> windows(const std::string& path) const { return recording_->windows(path); }
  void clearWindows() { recording_->clearWindows(); }
  // How many requests are being held by Stall right now.
  int stalled() const { return recording_->stalled(); }

 private:
  Options options_;
  std::filesystem::path caFile_;
  bool ownCaFile_ = false;
  std::shared_ptr<const TlsCert> cert_;
  std::unique_ptr<HttpPeer> http_;
  std::unique_ptr<HttpPeer> https_;
  mutable std::mutex mu_;
  std::unique_ptr<CloudRecordingService> recording_;
};

}  // namespace tessara::peers
