#pragma once
// The integrator's door to one router over one path (local address or relay tunnel). Reading a
// group logs in when needed (a login younger than 10 s is reused), requests the group's page and
// reports the parsed dictionary. Writing a group only builds the group's form body and keeps it;
// the kept forms go out together with the apply-and-reboot request, after which the router
// restarts. The e-mail test is the one write sent at once. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RouterXMLDocument.h"
#include "cgiDataPool.h"
#include "platform/foundation/Value.h"
#include "routerAPI.h"
#include "routerFuncID.h"

class tessaraRouterController;

class tessaraRouterControllerDelegate {
 public:
  virtual ~tessaraRouterControllerDelegate() = default;
  // The parsed page of a group (ids 2-7, 9-14) or the e-mail test answer (id 8, the mail
  // dictionary with "email_test_result"). The dictionary is the controller's own: copy what you
  // keep during the call.
  virtual void onRouterController(tessaraRouterController& /*controller*/, int64_t /*funcID*/,
                                  const platform::Value& /*data*/) {}
  // configType 0 a page read, 1 the login, a form or the apply; funcID the group of the request;
  // event (see Event) and an error code the integrator only logs.
  virtual void onRouterController(tessaraRouterController& /*controller*/, int64_t /*configType*/, int64_t /*funcID*/,
                                  int64_t /*event*/, int64_t /*errorCode*/) {}
};

class tessaraRouterController : public routerAPIDelegate, public std::enable_shared_from_this<tessaraRouterController> {
 public:
  static constexpr double kModuleVersion = 1.1;
  static constexpr double kLoginReuseSeconds = 10.0;
  static constexpr double kLocalTimeout = 10.0;  // seconds per request on the local network
  static constexpr double kRelayTimeout = 20.0;  // seconds per request through a relay tunnel
  static constexpr double kPacingDelay = 0.5;    // seconds before every sixth queued page
  static constexpr const char* kRelayAddress = "127.0.0.1";

  enum Event : int64_t {
    kEventLoginAccepted = 0,  // once in the controller's life; the integrator marks the router logged in
    kEventApplyAnswered = 2,  // the router restarts; the integrator closes the path 10 s later
    kEventFailed = 3,         // login refused, a request failed, or a form that cannot go out as asked
    kEventTimeout = 5,        // a request timed out; nothing is retried
  };
  // Error code of event 3 for a wireless form that a relay path cannot carry: over a relay only
  // "f_enable" and "f_auto_channel" can be written, and the form asked for more. Nothing is kept.
  static constexpr int64_t kErrorWirelessOverRelay = 16;
  // Error code of event 3 for a page read answered with something that is not that whole page.
  static constexpr int64_t kErrorUnreadablePage = 17;

  enum State : int64_t {
    kStateCreated = 0,
    kStateLoginPosted = 1,
    kStateLoggedIn = 2,
    kStateRestarting = 4,
    kStateFailed = 5,
    kStateTimedOut = 7,
  };

  // connInfo: "HTTP" and/or "HTTPS" entries of "servip" and "servport" (HTTPS wins and uses https);
  // the password is "PASSWORD" of the connection info or of the configuration. None when the
  // address, port or password is missing or invalid. The configuration is not changed: the
  // password is not copied into it.
  static std::shared_ptr<tessaraRouterController> initWithDelegate(
      std::weak_ptr<tessaraRouterControllerDelegate> delegate, const platform::Value& connInfo,
      const platform::Value& config);
  ~tessaraRouterController() override;
  tessaraRouterController(const tessaraRouterController&) = delete;
  tessaraRouterController& operator=(const tessaraRouterController&) = delete;

  void setDelegate(std::weak_ptr<tessaraRouterControllerDelegate> delegate) { myDelegate_ = std::move(delegate); }
  void getConfig(int64_t funcID);
  void setConfig(int64_t funcID, const platform::Value& config);
  void applySettingAndReboot();
  void cleanSetting();
  void disconnect();

  static std::vector<uint8_t> validXMLData(std::span<const uint8_t> bytes);
  static std::string nodesForXPath(std::string_view xpath, const RouterXMLDocument* doc);

  int64_t controllerState() const { return controllerState_; }
  const cgiDataPool& routerdata() const { return routerdata_; }
  const std::string& deviceIP() const { return deviceIP_; }
  uint64_t devicePort() const { return devicePort_; }
  bool isSecure() const { return secure_; }
  const std::vector<int64_t>& getCgiArray() const { return getCgiArray_; }
  const std::shared_ptr<routerAPI>& routerApi() const { return routerApi_; }

  // routerAPIDelegate
  void onRouterAPI(routerAPI& api, std::span<const uint8_t> data) override;
  void onRouterAPIPage(routerAPI& api, int64_t funcID, std::span<const uint8_t> data) override;
  void onRouterAPIDidTestResult(routerAPI& api, std::span<const uint8_t> result) override;
  void onRouterAPI(routerAPI& api, const std::string& url, int64_t event, int64_t responseCode) override;

  struct Token {};
  tessaraRouterController(Token, std::weak_ptr<tessaraRouterControllerDelegate> delegate);

 private:
  void onLoginAnswer();
  void onPage(int64_t asked, std::span<const uint8_t> data);
  void reportData(int64_t funcID, const platform::Value& data);
  void reportEvent(int64_t configType, int64_t funcID, int64_t event, int64_t errorCode);
  bool isRelay() const { return deviceIP_ == kRelayAddress; }
  std::optional<std::string> wirelessBody(int64_t funcID, const platform::Value& config);
  std::string macFilterBody(const platform::Value& config) const;
  std::string aclBody(const platform::Value& config) const;

  std::weak_ptr<tessaraRouterControllerDelegate> myDelegate_;
  int64_t controllerState_ = kStateCreated;
  std::shared_ptr<routerAPI> routerApi_;
  cgiDataPool routerdata_;
  std::string deviceIP_;
  uint64_t devicePort_ = 0;
  std::string routerPassword_;
  bool secure_ = false;
  std::vector<int64_t> getCgiArray_;
  bool bCallbackLoginSuccess_ = false;
  int64_t errInfo_ = 0;
  std::optional<double> loginTimeStamp_;  // seconds of the main loop's clock
};
