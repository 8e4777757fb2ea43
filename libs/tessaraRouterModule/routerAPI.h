#pragma once
// The HTTP client of one router's web interface: it logs in with the administrator password,
// requests settings pages, posts settings forms, runs the apply-and-reboot sequence and the e-mail
// test, and hands every answer and every failure to its owner, the router controller. It does not
// parse pages, but it knows which request each answer belongs to (every request travels on a
// connection module of its own), so a page answer reaches the owner with the page it was asked
// for, and a form answer is examined before the next form goes out. When the router's session has
// run out it answers with its login page: the API then logs in once more and asks again. Main
// thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/myConnectionModule/myConnectionModule.h"
#include "platform/foundation/Value.h"

class routerAPI;

class routerAPIDelegate {
 public:
  virtual ~routerAPIDelegate() = default;
  // The accepted answer ("ok") of a login the owner asked for (valid during the call).
  virtual void onRouterAPI(routerAPI& /*api*/, std::span<const uint8_t> /*data*/) {}
  // The answer to the page of funcID, for the owner to read (valid during the call); it is not the
  // router's login page. Answers of the 5 GHz page arrive with their root element renamed
  // "<Wireless5G>".
  virtual void onRouterAPIPage(routerAPI& /*api*/, int64_t /*funcID*/, std::span<const uint8_t> /*data*/) {}
  // The e-mail test answer, or the 9 bytes "test fail" when the test timed out.
  virtual void onRouterAPIDidTestResult(routerAPI& /*api*/, std::span<const uint8_t> /*result*/) {}
  // Events: 1 the apply-and-reboot form was accepted; 2 a request timed out; 3 the login was
  // refused or a request failed: an HTTP error, a form the router refused or answered with
  // something unreadable, a page still answered by the login page after a new login. The URL is
  // the request's.
  virtual void onRouterAPI(routerAPI& /*api*/, const std::string& /*url*/, int64_t /*event*/,
                           int64_t /*responseCode*/) {}
};

class routerAPI : public std::enable_shared_from_this<routerAPI> {
 public:
  // Events reported to the owner.
  enum Event : int64_t {
    kEventApplyAnswered = 1,  // every form and the restart were accepted; the owner closes its path shortly after
    kEventTimeout = 2,        // a request timed out; nothing is retried
    kEventFailed = 3,         // login refused or a request failed; nothing is retried
  };
  enum State : int64_t {
    kStateCreated = 0,
    kStateLoginPosted = 1,
    kStateLoggedIn = 2,
    kStateRebootPosted = 3,
    kStateRebooting = 4,  // the router took the restart form and restarts
    kStateFailed = 6,
    kStateRefused = 7,  // creation refused (never returned)
    kStateTimedOut = 8,
  };
  static constexpr double kEmailTestTimeout = 25.0;         // seconds
  static constexpr double kRelayTimeout = 20.0;             // seconds: the owner's time-out on a relay
  static constexpr uint64_t kBufferSize = 2 * 1024 * 1024;  // bytes per answer
  // Requests open at once; one more fails at once (event 3) instead of queueing without end.
  static constexpr size_t kMaxOpenRequests = 32;
  // Response code reported with event 3 when the router answered 200 with something that is not
  // an acceptance (an error page, a login page after a new login, an unreadable body).
  static constexpr int64_t kResponseNotAccepted = -4000;

  // None when the address or port is not valid or there is no password.
  static std::shared_ptr<routerAPI> initWithDelegate(std::weak_ptr<routerAPIDelegate> delegate, const std::string& ip,
                                                     uint64_t port, const std::string& password, bool secure,
                                                     double timeout);
  ~routerAPI();
  void setDelegate(std::weak_ptr<routerAPIDelegate> delegate) { myDelegate_ = std::move(delegate); }
  void disconnect();

  void routerLogin();
  // Page reads: with loginFirst the login goes out first and the page follows its "ok".
  void getNetwork(bool loginFirst) { getPage(2, loginFirst); }
  void getWireless(bool loginFirst) { getPage(3, loginFirst); }
  void getWireless_5g(bool loginFirst) { getPage(4, loginFirst); }
  void getAdmin(bool loginFirst) { getPage(5, loginFirst); }
  void getInternet(bool loginFirst) { getPage(6, loginFirst); }
  void getEmail(bool loginFirst) { getPage(7, loginFirst); }
  void getLogopt(bool loginFirst) { getPage(9, loginFirst); }
  void getDHCP(bool loginFirst) { getPage(10, loginFirst); }
  void getMacfilter(bool loginFirst) { getPage(11, loginFirst); }
  void getWirelessACL(bool loginFirst) { getPage(12, loginFirst); }
  void getSuspect(bool loginFirst) { getPage(13, loginFirst); }
  void getLogDnsQuery(bool loginFirst) { getPage(14, loginFirst); }
  void swtichConfigFunc(int64_t funcID);
  // The page path of a function id ("" for an id without a page).
  std::string pagePath(int64_t funcID) const;

  // Forms, each with its ready body: kept by the owner and posted by the apply sequence.
  void routerConfigWireless(const std::string& body);
  void routerConfigWireless_5g(const std::string& body);
  void routerConfigEmail(const std::string& body);
  void routerConfigLogopt(const std::string& body);
  void routerConfigAdmin(const std::string& body);
  void routerConfigMacFilter(const std::string& body);
  void routerConfigAclFilter(const std::string& body);
  // Sent at once; its answer goes to onRouterAPIDidTestResult.
  void testEmail(const std::string& body);

  // Apply sequence: login, each pending form in the dictionary's key order (key -> body text),
  // then the apply-and-reboot form.
  bool routerConfigure(const platform::Value& forms);
  void routerConfigureAfterLogin();
  void routerReboot();

  // Any path with method "get" or "post"; its answer is read as a page of no particular id.
  void sendCloudGateCgi(std::string_view path, std::string_view method,
                        const std::optional<std::vector<uint8_t>>& body);

  size_t openRequests() const { return requests_.size(); }
  int64_t apiState() const { return apiState_; }
  int64_t apiEvent() const { return apiEvent_; }
  int64_t confignum() const { return confignum_; }
  bool bAfterConfig() const { return bAfterConfig_; }
  bool bEmailTest() const { return bEmailTest_; }
  bool bPreLogin() const { return bPreLogin_; }
  bool tunnelIsRelay() const { return tunnelIsRelay_; }
  double connTimeout() const { return connTimeout_; }

  struct Token {};
  routerAPI(Token, std::weak_ptr<routerAPIDelegate> delegate);

 private:
  enum class Kind { Login, Page, Form, Apply, EmailTest };
  struct Request;
  class Sink;

  uint64_t send(Kind kind, int64_t funcID, std::string_view path, std::string_view method,
                const std::optional<std::vector<uint8_t>>& body, uint64_t resumes = 0);
  uint64_t sendRequest(std::shared_ptr<Request> request);
  std::shared_ptr<Request> unpark(uint64_t id);
  void getPage(int64_t funcID, bool loginFirst);
  void postForm(std::string_view path, const std::string& body);
  void endSequences();
  std::string urlOf(std::string_view path) const;
  void report(const std::string& url, int64_t event);
  // A new login for a request the login page answered; the request goes out again after "ok".
  void loginAgainFor(std::shared_ptr<Request> request);
  void loginAnswered(const std::shared_ptr<Request>& request, std::span<const uint8_t> data);
  void formAnswered(const std::shared_ptr<Request>& request, std::span<const uint8_t> data);
  void pageAnswered(const std::shared_ptr<Request>& request, std::span<const uint8_t> data);
  void failed(const Request& request, int64_t event, int64_t responseCode);

  void onRequestEvent(uint64_t id, const std::string& url, int64_t event, int64_t responseCode);
  void onRequestData(uint64_t id, std::span<const uint8_t> data);

  std::string routerPassword_;
  std::weak_ptr<routerAPIDelegate> myDelegate_;
  std::vector<std::pair<uint64_t, std::shared_ptr<Request>>> requests_;
  // Requests the login page answered, waiting for the new login made for them.
  std::vector<std::pair<uint64_t, std::shared_ptr<Request>>> parked_;
  uint64_t nextRequest_ = 1;
  int64_t apiEvent_ = 0;
  int64_t apiState_ = kStateCreated;
  std::string deviceIP_;
  uint64_t devicePort_ = 0;
  bool bSecure_ = false;
  double connTimeout_ = 10.0;
  bool bEmailTest_ = false;
  bool bPreLogin_ = false;
  bool bAfterConfig_ = false;
  int64_t funcid_ = 0;
  platform::Value myconfigDiction_ = platform::Value::object();
  bool tunnelIsRelay_ = false;
  int64_t confignum_ = -1;
  int64_t responseCode_ = 0;
};
