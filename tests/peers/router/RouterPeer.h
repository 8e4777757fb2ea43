#pragma once
// A simulated Wi-Fi router on 127.0.0.1 (http, or https with a self-signed certificate): the login
// form "/goform/form_login", the "/tessara/get_*.asp" pages rendered from the state it keeps, every
// settings form "/goform/form_*" (bodies captured raw and decoded, and applied to the state, so the
// next page read returns what a form wrote), the e-mail test, and "/goform/form_apply", which
// answers and then drops the connection as the router restarts.
// Misbehaviour: a refused login, pages before any login, a session that runs out (the next page or
// form is answered with the login page), answers taught per path (see Fault), a silent e-mail
// test, and everything the underlying HttpPeer can do per path (stall, wrong status, garbage,
// reset). A form answered with a fault is not applied.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "peers/HttpPeer.h"
#include "peers/router/RouterPages.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class RouterPeer {
 public:
  struct Options {
    std::string password = "router-admin";
    bool tls = false;
    // Any 127.0.0.0/8 address: the controller takes "127.0.0.1" for a relay tunnel's end, so a
    // router on the local network is simulated on another loopback address.
    std::string bindAddress = "127.0.0.1";
    // Pages asked for before a successful login get the router's login page (no settings).
    bool requireLogin = true;
    // The answer to a login with the right password ("ok" in the router's own letter case).
    std::string loginAnswer = "ok\r\n";
    HttpPeer::Auth auth = HttpPeer::Auth::None;  // an HTTP challenge on top, with account "admin"
  };

  // What a path answers instead of its page or its form's acceptance.
  enum class Fault {
    None,
    LoginPage,  // 200 with the login page, as after the session ran out
    Binary,     // 200 with bytes that are no text
    Empty,      // 200 with no body
    HalfPage,   // pages: 200 with the first half of the page; forms: half the answer, then the connection closes
    HttpError,  // 500 with an error page
    ErrorPage,  // 200 with an error page
    Silent,     // never answered
  };

  struct CapturedForm {
    std::string path;
    std::string rawBody;
    std::optional<router::FormFields> fields;  // none when the body was not valid form encoding
  };

  RouterPeer();
  explicit RouterPeer(Options options);
  ~RouterPeer();
  RouterPeer(const RouterPeer&) = delete;
  RouterPeer& operator=(const RouterPeer&) = delete;

  HttpPeer& http() { return *http_; }
  uint16_t port() const { return http_->port(); }
  // Connection information as the integrator makes it: {"HTTP" or "HTTPS": {"servip", "servport"}}.
  platform::Value connInfo() const;
  // The router's configuration dictionary: {"PASSWORD": password}.
  platform::Value config() const;

  router::RouterState state() const;
  void setState(router::RouterState state);
  // The e-mail test's answer ("test ok\r\n" by default); silent holds the request unanswered.
  void setEmailTestAnswer(std::string answer);
  void setEmailTestSilent(bool silent);
  // Answers of this exact path (without query) with the fault, `times` requests long (-1 every one).
  void answerWith(const std::string& path, Fault fault, int times = -1);
  // The session runs out: the next page or form (not the login) gets the login page until a login.
  void expireSession();
  // The restart's answer to "/goform/form_apply" is held (the apply already taken and counted in
  // reboots()) until released, as from a router slow to answer before it restarts. Held at most
  // 30 s, and let go when the peer stops.
  void holdApplyAnswer();
  void releaseApplyAnswer();
  // Answers to "/goform/form_apply" sent so far.
  size_t applyAnswers() const { return applyAnswers_.load(); }

  std::vector<CapturedForm> forms() const;
  std::vector<CapturedForm> formsTo(const std::string& path) const;
  size_t loginsAccepted() const { return loginsAccepted_.load(); }
  size_t loginsRefused() const { return loginsRefused_.load(); }
  size_t reboots() const { return reboots_.load(); }
  size_t emailTests() const { return emailTests_.load(); }
  // Page requests answered with settings (after a login).
  size_t pagesServed() const { return pagesServed_.load(); }

 private:
  void install();
  void onLogin(HttpExchange& ex);
  void onPage(HttpExchange& ex);
  void onForm(HttpExchange& ex);
  // The fault taught for this path, counted as used; None when there is none.
  Fault takeFault(const std::string& path);
  // Answers with the fault; false for None. `whole` is the answer the path would have given.
  bool answerFault(HttpExchange& ex, Fault fault, const std::string& whole, bool form);

  Options options_;
  std::unique_ptr<HttpPeer> http_;
  mutable std::mutex mu_;
  router::RouterState state_;
  std::vector<CapturedForm> forms_;
  std::string emailAnswer_ = "test ok\r\n";
  bool emailSilent_ = false;
  bool loggedIn_ = false;
  bool sessionExpired_ = false;
  struct TaughtFault {
    Fault fault;
    int times;
  };
  std::map<std::string, TaughtFault> faults_;
  bool applyHeld_ = false;
  std::condition_variable applyReleased_;
  std::atomic<size_t> loginsAccepted_{0}, loginsRefused_{0}, reboots_{0}, emailTests_{0}, pagesServed_{0},
      applyAnswers_{0};
};

}  // namespace tessara::peers
