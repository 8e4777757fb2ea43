#pragma once
// The client of the cloud recording service and its local cache.
//
// Requests (playlist session, preview list, timeline and event pages) are synchronous: they block
// the calling thread on the blocking loader, so screens call them off the main thread and the
// update worker calls them from its own thread. Answers become TimelineInfo and EventInfo records.
//
// The cache ("DuduvEDI.sqlite") holds per device number three tables: "t_<no>" segments, "e_<no>"
// events and "h_<no>" the event history. Rows over 30 days old are dropped (the history keeps its
// newest row, where the event update resumes), visible rows between 30 and 7 days old are hidden.
//
// The update: one worker thread at most walks timelineDeviceList, device by device, from where the
// cache ends up to "now" (read from the clock at each device), one day per window and one page per
// request, a transaction per page; then announces the device on the main loop with
// "cloud_nvr_time" and "cloud_nvr_event" (object {"ID", "isUpdated", "hasNewData"}). stop() ends
// the pass promptly, also in the middle of a request.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EventInfo.h"
#include "SQLiteManager.h"
#include "TimelineInfo.h"
#include "deviceDBInfo.h"
#include "platform/foundation/Value.h"
#include "platform/net/UrlRequest.h"

class tessaraDuduvEDIModule {
 public:
  static constexpr double kOneDayMs = 86400000.0;
  static constexpr double kSevenDaysMs = 604800000.0;
  static constexpr double kThirtyDaysMs = 2592000000.0;

  // Milliseconds since 1970.
  using Clock = std::function<double()>;

  static std::shared_ptr<tessaraDuduvEDIModule> init(std::shared_ptr<SQLiteManager> sql = nullptr);
  ~tessaraDuduvEDIModule();
  tessaraDuduvEDIModule(const tessaraDuduvEDIModule&) = delete;
  tessaraDuduvEDIModule& operator=(const tessaraDuduvEDIModule&) = delete;

  // ---- set-up ----
  // Stores the token and site, takes one deviceDBInfo per entry carrying "cnvr_tessara_id" into
  // timelineDeviceList (replacing a running pass) and starts the update.
  void start(const std::string& token, const std::string& site, const platform::Value& deviceList);
  std::string access_token() const;
  void setAccess_token(std::string token);
  std::string site() const;
  void setSite(std::string site);
  // "https" unless the settings say otherwise; tests of plain HTTP turn it off.
  void setUseHTTPS(bool on);
  void setTlsPolicy(platform::net::TlsPolicy policy);
  // "host:port:address" entries the requests resolve themselves (the cloud client's own list).
  void setResolve(std::vector<std::string> resolve);
  void setClock(Clock clock);
  double currentTimeinterval() const { return now_.load(); }
  const std::shared_ptr<SQLiteManager>& sql() const { return sql_; }

  // ---- requests ----
  std::optional<std::string> getDuduvEDIPlaylistSessionWithTessaraID(const std::string& no, double start, double end);
  std::string fetchDuduvEDIPlaylistWithSessionID(const std::string& session) const;
  std::optional<std::string> getDuduvEDIPlaylistWithTessaraId(const std::string& no, double start, double end);
  platform::Value getDuduvEDISnapshotWithTessaraId(const std::string& no, double timestamp) const;
  std::optional<platform::Value> getDuduvEDIPreviewImageWithTessaraId(const std::string& no, double start, double end,
                                                                      bool asc);
  // One page each; the status is {"has_more": "1"/"0", "status": "200" or the failure's code}.
  platform::Value getDuduvEDIUnlimitedTimelineListWithTessaraId(const std::string& no, double start, double end,
                                                                std::vector<TimelineInfo>& result);
  platform::Value getDuduvEDIUnlimitedEventListWithTessaraId(const std::string& no, double start, double end,
                                                             std::vector<EventInfo>& result);
  static std::string dictionaryToJsonString(const platform::Value& dict);

  // ---- cache ----
  std::vector<TimelineInfo> getTimelineListWithTessaraId(const std::string& no, double start, double end);
  std::vector<EventInfo> getEventListWithTessaraId(const std::string& no, double start, double end);
  std::optional<TimelineInfo> getLatestTimelineRecordWithTessaraId(const std::string& no);
  std::optional<EventInfo> getLatestEventRecordWithTessaraId(const std::string& no);
  // Stops the workers, closes every connection and deletes the file.
  void resetSQLiteFile();
  // Creates a device's three tables (segments unique by start, events by time and number); false
  // for a device number that may not name tables.
  bool createDeviceTables(const std::string& no);
  // The statement completions that store a segment (a growing one updated in place) and an event.
  static const std::string& segmentUpsert();
  // Stores one answer's "data" into the device's tables in one transaction: the segments (returns
  // how many pairs were valid and the last one's start), or the events into "h_" and "e_"
  // (returns how many were listed and the last valid time).
  struct PageStored {
    size_t count = 0;
    std::optional<double> last;
  };
  PageStored storeTimelinePage(const std::string& no, const platform::Value& data);
  PageStored storeEventPage(const std::string& no, const platform::Value& data);
  // Whether a device number may name tables (settings "device_number_pattern").
  static bool isValidDeviceNumber(const std::string& no);

  // ---- update ----
  void startUpdateDataWithType();
  void startUpdateDataOnce();
  void stop();
  bool checkDBFirstRound(bool timeline) const;
  bool isUpdateRunning() const;
  std::vector<std::shared_ptr<deviceDBInfo>> timelineDeviceList() const;
  void setTimelineDeviceList(std::vector<std::shared_ptr<deviceDBInfo>> list);

  // Worker bodies (also run directly by tests).
  void collectTimelineDatabyList(const std::vector<std::shared_ptr<deviceDBInfo>>& list);
  void collectEventDatabyList(const std::vector<std::shared_ptr<deviceDBInfo>>& list);
  void updateTimeLineDataWithTessaraId(deviceDBInfo& device);
  void updateEventListDataWithTessaraId(deviceDBInfo& device);
  // One page each, writing into the cache and the next window into the paging dictionary
  // ({"hasMore", "start_time", "end_Time"}).
  void getDuduvEDITimelineListWithTessaraId(const std::string& no, double start, double end, platform::Value& paging);
  void getDuduvEDIEventListWithTessaraId(const std::string& no, double start, double end, platform::Value& paging);

 private:
  tessaraDuduvEDIModule() = default;

  struct Reply {
    bool ok = false;
    platform::Value answer;
    std::string code, message;
  };
  Reply post(const std::string& path, const platform::Value& fields, const char* tag);
  std::string baseUrl() const;
  double refreshNow();
  bool cancelled() const;
  void prune(const std::string& no, double now);
  void timelineWalk(const std::string& no, double start, double end);
  void eventWalk(const std::string& no, double start, double end);
  size_t visibleCount(const std::string& table);
  void announce(const deviceDBInfo& device, bool timeline);
  void startWorker(bool delayed);
  void runWorker(std::shared_ptr<std::atomic<bool>> cancel, bool delayed);

  std::shared_ptr<SQLiteManager> sql_;
  mutable std::mutex mu_;
  std::string token_;
  std::string site_;
  bool https_ = true;
  platform::net::TlsPolicy tls_;
  std::vector<std::string> resolve_;
  Clock clock_;
  std::atomic<double> now_{0};
  std::vector<std::shared_ptr<deviceDBInfo>> list_;
  bool firstRoundTimeline_ = false;
  bool firstRoundEvent_ = false;

  std::thread worker_;
  bool workerActive_ = false;
  std::shared_ptr<std::atomic<bool>> workerCancel_;
  std::condition_variable waitCv_;
};
