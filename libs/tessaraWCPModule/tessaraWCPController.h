#pragma once
// The client side of the local discovery and configuration protocol: one UDP socket, the phone's
// own MAC, the table of requests awaiting an answer, the response timers, and the delegate that
// gets every outcome as an event number and a result object. Everything runs on the main thread.
//
// Commands return 0 (sent), -1 (could not be built or encoded) or -2 (an argument missing); the
// outcome arrives later as exactly one event. Result objects (std::any) by event:
//   1                       WCPDeviceList
//   2-5                     std::string (MAC text), or std::shared_ptr<tessaraInfo> for old devices
//   6-9                     std::shared_ptr<tessaraInfo> (on a failure at least its mac is set)
//   10-13                   std::shared_ptr<deviceNetInfo> (on a failure at least its mac is set)
//   14, 15                  WCPResultList: std::shared_ptr<wirelessAPInfo> entries; a failure
//                           ends with the device's MAC text (std::string)
//   16-21                   std::string (MAC text)
//   22                      std::shared_ptr<deviceNetInfo>, or an empty std::any
#include <any>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "WCPRecords.h"
#include "platform/foundation/Timer.h"
#include "platform/net/UdpSocket.h"
#include "platform/net/UrlConnection.h"

// Events reported through onWCPEvent. Each command ends in one of its pair; a failure event is
// also what a command ends with when the device never answers (after its resends).
enum : int32_t {
  WCP_EVENT_FAIL = 0,                  // general failure (defined; not sent)
  WCP_EVENT_DISCOVERY_RESULT = 1,      // device list (end of a discovery, or a real-time report)
  WCP_EVENT_PASSWORD_INCORRECT = 2,    // the checked password is wrong
  WCP_EVENT_PASSWORD_CORRECT = 3,      // the checked password is right
  WCP_EVENT_PASSWORD_FAIL = 4,         // password not set (or not checked: no answer)
  WCP_EVENT_PASSWORD_SUCCESS = 5,      // password set
  WCP_EVENT_DEVICE_TOKEN_FAIL = 6,     // no device token: ask again later or give up the binding
  WCP_EVENT_DEVICE_TOKEN_SUCCESS = 7,  // token and cloud number in the tessaraInfo
  WCP_EVENT_REG_FAIL = 8,
  WCP_EVENT_REG_SUCCESS = 9,
  WCP_EVENT_NETWORK_INFO_FAIL = 10,
  WCP_EVENT_NETWORK_INFO_SUCCESS = 11,
  WCP_EVENT_SET_NETWORK_FAIL = 12,
  WCP_EVENT_SET_NETWORK_SUCCESS = 13,
  WCP_EVENT_SEARCH_AP_FAIL = 14,     // refused, or the list did not arrive whole in time
  WCP_EVENT_SEARCH_AP_SUCCESS = 15,  // the whole list
  WCP_EVENT_INTERNET_FAIL = 16,
  WCP_EVENT_INTERNET_SUCCESS = 17,
  WCP_EVENT_RESTART_FAIL = 18,
  WCP_EVENT_RESTART_SUCCESS = 19,
  WCP_EVENT_S_CMD_FAIL = 20,  // agent restart failed (also the forced restart of an old device)
  WCP_EVENT_S_CMD_SUCCESS = 21,
  WCP_EVENT_DIRECT_CHECK_RESULT = 22,  // HTTP check: a deviceNetInfo, or none
  WCP_EVENT_SUCCESS = 23,              // general success (defined; not sent)
};

using WCPDeviceList = std::vector<std::shared_ptr<deviceWCPInfo>>;
using WCPResultList = std::vector<std::any>;

class tessaraWCPController;

class tessaraWCPDelegate {
 public:
  virtual ~tessaraWCPDelegate() = default;
  virtual void onWCPEvent(tessaraWCPController& controller, int32_t event, const std::any& result) = 0;
};

// Where the socket binds and where "broadcasts" go. The defaults come from
// resources/settings/wcp.json (every interface, port 5978, 255.255.255.255); tests bind loopback
// and send to a simulated network.
struct tessaraWCPTransport {
  std::string bindAddress;
  uint16_t bindPort = 0;  // 0: the kernel chooses
  std::string broadcastAddress;
  uint16_t broadcastPort = 0;
  std::string ownMac;          // "" : chosen as the platform does (a random one per controller)
  uint16_t httpCheckPort = 0;  // port of the HTTP check; 0: the default (80, not written in the URL)

  static tessaraWCPTransport fromSettings();
};

class tessaraWCPController : public std::enable_shared_from_this<tessaraWCPController>,
                             public platform::net::UdpSocketDelegate {
 public:
  static constexpr float kModuleVersion = 1.42f;
  static constexpr size_t kTextBufferSize = 1500;
  static constexpr int kMaxRetries = 2;  // resends after negative or unconfirmed answers
  static constexpr double kDefaultResponseTimeout = 6.0;
  static constexpr double kMaxResponseTimeout = 130.0;

  // None when the socket cannot be set up (the port taken, no such address) or the codec tables
  // cannot be filled.
  static std::shared_ptr<tessaraWCPController> initWithDelegate(std::weak_ptr<tessaraWCPDelegate> delegate);
  static std::shared_ptr<tessaraWCPController> initWithDelegate(std::weak_ptr<tessaraWCPDelegate> delegate,
                                                                const tessaraWCPTransport& transport);
  ~tessaraWCPController() override;

  // Closes the socket, stops the timers and cancels every pending delayed call.
  void disconnect();
  void setDelegate(std::weak_ptr<tessaraWCPDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<tessaraWCPDelegate> delegate() const { return delegate_.lock(); }
  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }
  void setIsSetupLoggingActivate(bool on) { isSetupLoggingActivate_ = on; }

  int32_t discovery(double seconds, bool checkPW, bool wishOneTarget, bool realTimeReply,
                    const std::optional<std::string>& filterMAC);
  int32_t getDeviceToken(const std::string& mac, const std::string& model, const std::string& pw);
  int32_t setDeviceRegister(const std::string& mac, const std::string& model, const std::string& pw, bool reg);
  int32_t checkDevicePW(const std::string& mac, const std::string& model, const std::string& pw);
  int32_t setDevicePassword(const std::string& mac, const std::string& model, const std::string& pw,
                            const std::string& newPW);
  int32_t forceDeviceAgentRestart(const std::string& mac, const std::string& model, const std::string& pw,
                                  bool newToken);
  // Without settings: reads them.
  int32_t setDeviceNetwork(const std::string& mac, const std::string& model, const std::string& pw,
                           const std::shared_ptr<const deviceNetInfo>& netInfo);
  int32_t checkDeviceNetwork(const std::string& mac, const std::string& model);
  int32_t checkDeviceInternet(const std::string& mac, const std::string& model, const std::string& pw,
                              uint64_t timeoutSeconds);
  int32_t restartDeviceHTTPNetwork(const std::string& mac, const std::string& model, const std::string& pw, bool http,
                                   bool net);
  int32_t searchAP(const std::string& mac, const std::string& model, const std::string& pw, double resTime);

  // The name of an event ("WCP_EVENT_UNKNOWN_KEY" for 2 and numbers outside 0-23).
  static std::string eventString(int32_t event);
  // MD5 of the text directly followed by the password.
  static std::array<uint8_t, 16> md5Hash(const std::string& text, const std::string& password);

  // Facts for tests and diagnosis.
  const std::array<uint8_t, 6>& myMac() const { return myMac_; }
  uint16_t localPort() const { return udpSocket_ ? udpSocket_->localPort() : 0; }
  uint64_t sentDatagramCount() const { return sent_; }
  uint64_t receivedDatagramCount() const { return received_; }
  const WCPDeviceList& discoveredDevices() const { return discovResArr_; }
  int32_t pendingCommand() const { return wcpCmd_; }

  struct Token {};
  tessaraWCPController(Token, std::weak_ptr<tessaraWCPDelegate> delegate, tessaraWCPTransport transport);

  // Socket callback (main thread).
  void udpSocketDidReceiveData(platform::net::UdpSocket&, std::span<const uint8_t> data, const std::string& fromHost,
                               uint16_t fromPort) override;

 private:
  struct LastCmd {
    std::string mac, model, pw, newpw, pwforcheck;
    bool reg = false;
    std::shared_ptr<deviceNetInfo> netinfo;
    uint64_t timeout = 0;
    bool rehttp = false, renet = false;
  };
  using Fields = std::vector<std::string>;
  class HttpCheck;

  bool setUp();
  void chooseOwnMac();
  // Codec and sending.
  std::optional<std::vector<uint8_t>> wcpSecureData(const std::string& body, const std::string& mac,
                                                    const std::string& pw, bool armTimers = true);
  std::optional<std::vector<uint8_t>> datagramFor(const std::string& text, const std::array<uint8_t, 6>& target);
  void armResponseTimers();
  void registerPending(const std::string& replyType, const std::string& mac, int32_t cmd);
  void broadcast(const std::vector<uint8_t>& data);
  void afterDelaySendWCP(double delay, std::vector<uint8_t> data);
  void responseTimeout();
  void maxResponseTimeout();
  void stopResTimer();
  void stopMaxTimer();
  bool checkResMatchReq(const std::string& type, const std::string& mac);
  void dispatchReply(const std::string& text, const std::string& fromHost, std::span<const uint8_t> datagram);
  void report(int32_t event, const std::any& result);
  void setupLog(const std::string& text, uint64_t type) const;
  bool isOldDevice(const std::string& mac) const;
  std::shared_ptr<deviceWCPInfo> findDevice(const std::string& mac) const;
  bool withinRetryLimit() { return ++retryTimes_ <= kMaxRetries; }
  std::weak_ptr<tessaraWCPController> weakSelf() { return weak_from_this(); }

  // Discovery.
  int32_t getDeviceHasPW(const std::string& mac, const std::string& model, double afterDelay);
  // A command other than discovery and its probes waits for its answer: a probe sent now must
  // leave that command's slot, timers and arguments alone.
  bool commandWaits() const;
  // A probe beside a waiting command: sent on its own, its answer read through probesInFlight_.
  int32_t probeBesideCommand(const std::string& mac, const std::string& model, const std::string& type);
  // Takes the answer of a probe sent beside a command, if this is one; records the device's state.
  bool takeProbeAnswer(const std::string& type, const std::string& mac, const Fields& fields);
  void resendCheckPWD();
  void responseDiscoveryResult(bool reportNow);
  void discoveryParsing(const Fields& fields, const std::string& fromHost);
  void scheduleDiscoveryReport(double after);
  bool matchesFilter(const std::string& mac) const;
  // Whether this device's answer ends the run early: the filtered device when a filter is set, else
  // the first device of a one-target run.
  bool endsRunEarly(const std::string& mac) const;
  void endSearchEarly();
  // Cloud, registration and password.
  void tessaraInfoParsing(const Fields& fields);
  void devicePwParsing(const Fields& fields);
  void sCmdParsing(const Fields& fields);
  // Whether a reply's result flag says no (a reply without one refuses nothing).
  static bool refusedByReply(const Fields& fields);
  int32_t resendPasswordChange();
  // Network settings, restart and checks.
  void networkInfoParsing(const Fields& fields);
  void restartServiceParsing(const Fields& fields);
  void checkInternetParsing(const Fields& fields);
  void forcedRestartFailed(const std::string& mac);
  void httpCheckFinished(const std::vector<uint8_t>* data, const platform::net::UrlError* error);
  // Access-point search.
  std::string apSearchResultCheck(std::span<const uint8_t> datagram, const std::string& content) const;
  void searchAPParsing(const Fields& fields);
  void responseAPSearchResult(int32_t event);

  std::weak_ptr<tessaraWCPDelegate> delegate_;
  tessaraWCPTransport transport_;
  std::shared_ptr<platform::net::UdpSocket> udpSocket_;
  std::array<uint8_t, 6> myMac_{};
  WCPDeviceList discovResArr_;
  WCPDeviceList realDiscovResArr_;
  WCPResultList searchAPResArr_;
  // Where each discovered device answered from: later replies naming that MAC must come from there.
  std::map<std::string, std::string> deviceAddress_;
  std::vector<uint8_t> plaintext_;
  bool getDevToken_ = false, getDevNetInfo_ = false, getDevHasPW_ = false, checkDevPW_ = false;
  bool forceRestartNet_ = false, assumeDevSendLose_ = false;
  int32_t retryTimes_ = 0;
  std::map<std::string, std::map<std::string, int32_t>> mappingDic_;
  // Has-password probes awaiting an answer, by reply type and MAC, apart from the command slot.
  std::set<std::pair<std::string, std::string>> probesInFlight_;
  LastCmd lastCmd_;
  int32_t wcpCmd_ = 0;
  int32_t secondLastWcpCmd_ = 0;
  std::shared_ptr<platform::Timer> wcpResTimer_;
  std::shared_ptr<platform::Timer> wcpResMaxTimeoutTimer_;
  bool oriDhcpStatus_ = false;
  double customResTimeout_ = 0;
  uint64_t wcpMessageCount_ = 0;
  // Access-point search: messages announced by the device ("A="), and the texts already read, so
  // a duplicated datagram is not counted twice.
  uint64_t apMessagesAnnounced_ = 0;
  bool apSearchRunning_ = false;
  std::set<std::string> apSeenTexts_;
  // HTTP check.
  std::string checkIp_, checkMac_, checkModel_;
  std::vector<uint8_t> checkData_;
  std::shared_ptr<HttpCheck> checkSession_;
  // Discovery.
  int64_t timeInterval_ = 0;
  bool isDiscoveryWithPW_ = false, isOneTarget_ = false, isRealTimeReply_ = false;
  bool discoveryEndedEarly_ = false;
  double firedTime_ = 0;
  size_t fakeIndex_ = 0;
  std::vector<std::string> fakeArray_;
  std::string filterMAC_;
  bool isSetupLoggingActivate_ = false;
  // Counted resends of the forced restart's DHCP walk-back (each is a settings write).
  int32_t flipBackTimes_ = 0;
  uint64_t sent_ = 0, received_ = 0;
};
