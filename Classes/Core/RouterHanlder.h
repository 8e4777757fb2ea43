#pragma once
// The hub's router adapter: fans a page's configuration read out into the integrator's reads by
// the router's features, counts the answers of the running read into a new router data pool,
// applies the changed setting groups with a reboot, and turns tunnel and router events into event
// records for the hub, repeating a failing read a few times first. Main thread only.
#include <any>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "Handlers.h"
#include "RouterEventData.h"
#include "libs/TessaraServiceIntegrator/TSIDelegates.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "routerDataPool.h"

class RouterHanlderDelegate {
 public:
  virtual ~RouterHanlderDelegate() = default;
  // ---- discovery and router roads ----
  // The running read got every answer it asked for (success) with the last answer's dictionary.
  virtual void didGetConfigurationFinished(bool /*success*/, const platform::Value& /*data*/) {}
  // The client visit history, passed on unchanged.
  virtual void didGetDNSFinished(bool /*success*/, const platform::Value& /*data*/) {}
  // A tunnel or router event the retry rule did not hold back.
  virtual void didReceiveEventData(const RouterEventData& /*event*/) {}
  // The router's answer to an apply: every changed group and the restart taken (success, the
  // changed settings are cleared), or not (the changes stay; the event says what failed).
  virtual void didApplySettingsFinished(bool /*success*/, const RouterEventData& /*event*/) {}
};
using RouterHandlerDelegate = RouterHanlderDelegate;

class RouterHanlder : public HubHandler<RouterHanlder, RouterHanlderDelegate>, public TSIRouterDelegate {
 public:
  // ---- discovery and router roads ----
  // Configuration types asked of the integrator (routerGetConfig).
  enum ConfigType : int64_t {
    kConfigBasic = 0x100,
    kConfigInternet = 0x101,
    kConfigWireless24 = 0x102,
    kConfigWireless5 = 0x103,
    kConfigNetwork = 0x104,
    kConfigClientsFirst = 0x105,
    kConfigClientsLast = 0x108,
    kConfigEmail = 0x109,
    kConfigNotification = 0x10A,
    kConfigVisitHistory = 0x10B,
  };
  // A failing router's read is repeated this long after the event that held it back.
  static constexpr double kRetryIntervalSeconds = 10.0;
  // Repeats of one read before its failure reaches the hub after all.
  static constexpr int32_t kMaxRetries = 3;
  // The set type of a group key of the changed settings, 0 for a key that names no group.
  static int64_t setTypeOfKey(const std::string& key);

  ~RouterHanlder() override;

  // Each returns true when every integrator request it made was accepted.
  bool getRouterConfiguration(const std::string& tessaraNo, const platform::Value& features);
  bool getRouterInternet(const std::string& tessaraNo);
  bool getRouterClient(const std::string& tessaraNo);
  bool getRouterClientHistory(const std::string& tessaraNo);
  bool routerCloseTunnel(const std::string& tessaraNo);
  bool addModifiedSettings(const platform::Value& settings, const std::string& key);
  bool removeModifiedSettingsForKey(const std::string& key);
  // Sends the changed groups and the restart; true when they went out. The changed settings stay
  // until the router took all of them (didApplySettingsFinished).
  bool applySettingsAndReboot(const std::string& tessaraNo);
  bool isApplying() const { return !applyingNo_.empty(); }
  // The retry timer's work: the last accepted configuration read again.
  void retryRunningSel();

  // TSIRouterDelegate
  void onTSIRouter(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                   const std::any& param) override;
  void onTSIRouter(const std::string& key, const std::any& response, int64_t requestType) override;

  const std::shared_ptr<routerDataPool>& routerData() const { return routerData_; }
  int32_t iCountRequest() const { return iCountRequest_; }
  int32_t iCountResponse() const { return iCountResponse_; }
  int32_t tryLinkAfterReboot() const { return tryLinkAfterReboot_; }
  int32_t retriesOfRunningRead() const { return retries_; }
  bool hasRetryTimer() const { return timerRetry_ != nullptr; }
  const platform::Value& dictSelObject() const { return dictSelObject_; }
  const platform::Value& dicConnType() const { return dicConnType_; }

 private:
  void registerAsDelegate(const std::string& tessaraNo);
  // A new running read: what it asks is counted, anything else is not.
  void startRead(const std::string& tessaraNo);
  bool request(const std::string& tessaraNo, int64_t type);
  bool readConfiguration(const std::string& tessaraNo, const platform::Value& features);
  void stopRetryTimer();
  void storeAnswer(int64_t type, const platform::Value& answer);
  // The apply's outcome when the event is one (true): the hub is told, nothing else happens.
  bool applyAnswered(const std::string& key, int64_t event, const platform::Value& data, int64_t connType);

  std::shared_ptr<routerDataPool> routerData_;
  platform::Value dicConnType_ = platform::Value::object();
  platform::Value dictSelObject_ = platform::Value::object();
  int32_t iCountRequest_ = 0;
  int32_t iCountResponse_ = 0;
  int32_t tryLinkAfterReboot_ = 3;
  // Repeats made for the read in dictSelObject since the page asked for it.
  int32_t retries_ = 0;
  std::shared_ptr<platform::Timer> timerRetry_;
  // The router and the answer types the running read still waits for.
  std::string runningNo_;
  std::multiset<int64_t> awaited_;
  // The router whose apply waits for its answer ("" for none).
  std::string applyingNo_;
};
