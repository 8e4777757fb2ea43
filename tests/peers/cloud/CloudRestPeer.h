#pragma once
// The cloud's REST interface for the account and its device list, over HTTPS on 127.0.0.1 with a
// certificate for names under a test domain. It issues application and user tokens (the sign-in
// answers 302 with the token in its Location query), answers the "/me/" routes, and checks what
// the client sends: the signature of the token and site requests made with the edition's secret,
// their timestamps against its own (skewable) clock, "access_token" on every "/me/" route, and
// method, header fields and body per route. Tests script replies per path (errors, 503, a stray
// 302, 500, empty and gzip bodies, a stall, a close mid-answer, garbage); what a check found wrong
// is kept in violations().
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "peers/HttpPeer.h"
#include "peers/cloud/CloudRecordingService.h"

namespace tessara::peers {

class CloudRestPeer {
 public:
  struct Options {
    std::shared_ptr<const TlsCert> certificate;  // made by a TestCA for the test domain
    std::string clientId;
    std::string clientSecret;
    std::string account = "user@example.com";
    std::string password = "secret-pass";
    std::string apiSite;     // "api_site" of the sign-in redirect ("{port}": the peer's own); empty: not sent
    std::string targetSite;  // "target_site"; empty: not sent
    int64_t timestampTolerance = 300;
    int64_t timestampErrorCode = 10;
  };

  enum class ReplyKind {
    Json,              // status and body as given, "application/json"
    Gzip,              // status and body, gzip-encoded with "Content-Encoding: gzip"
    Empty,             // status with an empty body
    Redirect,          // 302 with the given Location
    Stall,             // never answers
    CloseMidAnswer,    // announces more body than it sends, then closes
    Garbage,           // bytes that are not HTTP, then close
    ExpiredToken,      // 400 with error code 14
    BadTimestamp,      // 400 with the timestamp error and the server's time
    ExpiredWithClock,  // 400 with error code 14 that also carries the server's time
  };
  struct Reply {
    Reply(ReplyKind k = ReplyKind::Json, int s = 200, std::string b = {}, std::string l = {})
        : kind(k), status(s), body(std::move(b)), location(std::move(l)) {}
    ReplyKind kind;
    int status;
    std::string body;
    std::string location;
  };

  explicit CloudRestPeer(Options options);
  ~CloudRestPeer();

  uint16_t port() const { return http_.port(); }
  HttpPeer& http() { return http_; }

  // The next request to this path gets this reply (replies of one path go in order).
  void script(const std::string& path, Reply reply);
  size_t scriptedLeft(const std::string& path) const;
  // Drops the replies still scripted for the path (its default answers come back).
  void clearScript(const std::string& path);
  // Called on the peer's thread with each request before it is answered (a home network that
  // keeps state across routes scripts what follows from it, e.g. the list after a binding).
  void setRequestObserver(std::function<void(const HttpPeerRequest&)> observer);
  void setClockSkew(int64_t seconds);
  int64_t serverNow() const;
  // Every token issued so far stops being accepted (the next "/me/" request gets code 14).
  void expireTokens();
  // The account's e-mail address as confirmed or not: the sign-in redirect's and the account
  // information's "email_verified" (1 until a test says otherwise).
  void setEmailVerified(bool verified);
  // The account's verification period as run out: the sign-in redirect's "account_expired" is "1"
  // (the application then refuses the sign-in itself).
  void setAccountExpired(bool expired);
  std::vector<std::string> issuedTokens() const;
  // Account pages (CloudRestPeerAccount.cpp). The sign-in redirect's "tos" is "1" while the terms
  // await the user's consent (from the start, or again after setTosPending(true)) and "0" once an
  // update recorded both consents. The profile is kept: "/me/user/info" answers it, "/me/user/update"
  // changes it. Accounts made through "/me/user/add" sign in like the configured one.
  void setTosPending(bool pending);
  bool tosPending() const;
  nlohmann::ordered_json profile() const;
  std::vector<std::string> createdAccounts() const;
  // The account's name now (an e-mail change replaces it) and how many changes were applied.
  std::string accountName() const;
  size_t accountChanges() const;
  // Puts the account back to a name and password and its profile to the first one (tests that
  // changed them restore the home's).
  void setAccount(std::string name, std::string password);
  // The forgot-password page ("/me/user/forgot_pwd"): its link leads to a page that redirects the
  // browser to "http://localhost/", as the real service does once the mail is sent.
  static constexpr const char* kForgotPasswordPath = "/me/user/forgot_pwd";
  // The push service ("mpn") entries the cloud keeps: each POST to "/me/user/services" replaces
  // the entries of the same device, type and token, and "/me/user/services" lists them all. While
  // refusing, a POST is answered 400 with an error object (code 20, refusalMessage()) and nothing
  // is kept.
  nlohmann::ordered_json pushEntries() const;
  void setPushEntries(nlohmann::ordered_json entries);
  void setRefusePushSettings(bool refuse);
  static constexpr const char* refusalMessage() { return "The service refused the notification settings."; }
  // The cloud recording plans ("cnvr" of "/me/user/services"), one entry per camera with
  // "tessara_id", "plan", "space", "plan_expire_time", "content_valid_thru" and "state" (1
  // subscribed, 0 not). A POST of the services with a "cnvr" list sets the state of each camera it
  // names (and the plan of those it subscribes); a camera not listed yet gets an entry. While
  // refusing, such a POST is answered as the cloud refuses a request (status 400, an "error" object
  // with code 20 and subscriptionRefusal() as its message) and nothing changes.
  nlohmann::ordered_json cnvrEntries() const;
  void setCnvrEntries(nlohmann::ordered_json entries);
  void setRefuseSubscription(bool refuse);
  static constexpr const char* subscriptionRefusal() { return "The plan is not available for this camera."; }
  // The recording service of the signed-in account's cameras (timeline, events, previews, clips),
  // answering the tokens this cloud issued.
  CloudRecordingService& recording() { return recording_; }
  std::vector<std::string> violations() const;
  // The maker's news on the user's site: "/_news/fp_news_US.xml" answers this file (the default
  // lists three items, one with an entity in its title and one in a folder of its link), and any
  // other "/_news/" path a small page titled with that path. script() of the file's path makes it
  // misbehave (error status, stall, close mid-answer).
  static constexpr const char* kNewsPath = "/_news/fp_news_US.xml";
  static std::string defaultNewsFile();
  void setNewsFile(std::string xml);
  // Request log of the underlying server.
  std::vector<HttpPeerRequest> requests() const { return http_.requests(); }
  size_t requestCount(std::string_view path) const { return http_.requestCount(path); }

  // A gzip member holding text (stored blocks; what a client must inflate all the same).
  static std::string gzip(std::string_view text);

 private:
  void serve(HttpExchange& ex);
  bool checkSigned(HttpExchange& ex);
  void answer(HttpExchange& ex, const Reply& r);
  void violation(std::string what);
  std::string newToken(const std::string& kind);
  bool serveAccountRoute(HttpExchange& ex);  // true when it answered
  bool serveAccountChange(HttpExchange& ex);
  bool isKnownAccount(const std::string& name, const std::string& passwordMd5) const;
  void serveAccountPages();
  void servePushSettings(HttpExchange& ex);
  // Applies a "cnvr" list of a services POST; false (and nothing changed) while refusing.
  bool applySubscription(const nlohmann::ordered_json& devices);
  nlohmann::ordered_json servicesDocument() const;  // under mu_

  Options options_;
  mutable std::mutex mu_;
  std::map<std::string, std::deque<Reply>> scripts_;
  std::function<void(const HttpPeerRequest&)> observer_;
  std::set<std::string> validTokens_;
  std::vector<std::string> issued_;
  std::vector<std::string> violations_;
  int64_t skew_ = 0;
  int tokenSerial_ = 0;
  bool emailVerified_ = true;
  bool accountExpired_ = false;
  bool tosPending_ = true;
  std::string newsFile_ = defaultNewsFile();
  nlohmann::ordered_json profile_;
  nlohmann::ordered_json pushEntries_ = nlohmann::ordered_json::array();
  bool refusePush_ = false;
  nlohmann::ordered_json cnvrEntries_ = nlohmann::ordered_json::array();
  bool refuseSubscription_ = false;
  size_t accountChanges_ = 0;
  std::map<std::string, std::string> createdAccounts_;  // e-mail -> MD5 of the password (hex)
  CloudRecordingService recording_;
  HttpPeer http_;
};

}  // namespace tessara::peers
