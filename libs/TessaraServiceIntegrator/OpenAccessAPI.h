#pragma once
// The client of the cloud's REST interface for the account and its device list. Callers issue
// numbered commands (1 to 44) with a parameter dictionary; the client queues them and sends one at
// a time over HTTPS, fetches a token by itself when a command needs one, signs the token requests
// with the edition's client secret, takes the token and the account's site from the sign-in
// redirect, retries what may be retried, renews an expired token, corrects its clock from the
// server's, and hands every outcome to its delegate as (result, command number, response code).
//
// The request in flight is kept apart from the queue, so a command put at the head while another
// is under way never takes that one's reply. The token lives in the secret store together with the
// account it belongs to. Main thread only; callbacks arrive on the main run loop.
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/net/UrlConnection.h"

class OpenAccessAPIDelegate {
 public:
  virtual ~OpenAccessAPIDelegate() = default;
  // result: a parsed JSON value, an error object (a JSON object), or none (an empty std::any).
  // code: an HTTP status, 400 plus the server's error code, 408 (time-out) or 500 (other failure).
  virtual void onResult(const std::any& /*result*/, int64_t /*commandType*/, int64_t /*responseCode*/) {}
  virtual void onDuduvEDITimeline(const platform::Value& /*result*/, int64_t /*responseCode*/) {}
  virtual void onDuduvEDIEvent(const platform::Value& /*result*/, int64_t /*responseCode*/) {}
};

class OpenAccessAPI : public platform::net::UrlConnectionDelegate, public std::enable_shared_from_this<OpenAccessAPI> {
 public:
  // Response codes of this client beyond the HTTP statuses, and what a delegate does with them.
  // An answer arrived but does not hold what that command's answer must hold (not JSON, empty, an
  // array, or an object without its fields): nothing was stored from it; show it as a failure of
  // the command, never as done.
  static constexpr int64_t kCodeUnreadableAnswer = 600;
  // The token kept expiring and every renewal allowed has been spent: the queue has stopped; tell
  // the user once (the account needs a new sign-in). The result is the server's last error object.
  static constexpr int64_t kCodeRenewalExhausted = 601;

  // Where requests go and what they trust; read from the "cloud" settings, replaced by tests.
  struct NetOptions {
    std::vector<std::string> trustedSuffixes;
    double timeoutSeconds = 20;
    int attempts = 3;
    int renewals = 2;
    double renewalBackoffSeconds = 2;  // wait before the first renewal, doubled for each further one
    std::string caFile;                // extra trust anchors (tests: their own CA)
    std::vector<std::string> resolve;  // "host:port:address" entries (tests: names to loopback)
    std::function<int64_t()> clock;    // local time, seconds since 1970
    static NetOptions fromSettings();
  };

  // Direct mode: requests go to host ("name" or "name:port").
  static std::shared_ptr<OpenAccessAPI> initWithSite(const std::string& host,
                                                     NetOptions options = NetOptions::fromSettings());
  // Portal mode: nothing is sent before the portal has named the API host (or failed).
  static std::shared_ptr<OpenAccessAPI> initWithPortal(const std::string& portalHost,
                                                       NetOptions options = NetOptions::fromSettings());
  ~OpenAccessAPI() override;

  // Host and token handed over by a launching application. A host outside the cloud's domains is
  // refused (the launcher values stay unset).
  void setSite(const std::string& host);
  void setAccessToken(const std::string& token);
  // The sign-in name and plain password. A token kept for another sign-in name is forgotten first.
  void setUserInfoWithAccount(const std::string& account, const std::string& password);
  // Drops the token held and stored (no revoke), keeping the sign-in name and password: the next
  // command proves the password with a new sign-in.
  void forgetAccessToken();
  void setAppUUID(const std::string& uuid) { appUuid_ = uuid; }
  // The "app_uuid" default, made from a new identifier when missing.
  std::string appUuid();
  void setDelegate(std::shared_ptr<OpenAccessAPIDelegate> delegate) { delegate_ = std::move(delegate); }
  void setIsSetupLoggingActivate(bool on) { isSetupLoggingActivate_ = on; }
  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }
  // The phone's user-visible name sent with the sign-in.
  void setDeviceName(std::string name) { deviceName_ = std::move(name); }

  // 0 queued, 1 refused for a missing value, -1 unknown command number.
  int64_t oaAPI(int64_t command, const platform::Value& params = platform::Value());
  void cleanAccessTokenWithRevoke(bool revoke);
  // Stops the request in flight and empties the queue; no callback of it follows. The token stays.
  void cancel();

  static std::string calcMD5(std::string_view text);
  std::string calcSignature(std::string_view text) const;

  // State, for the integrator and for tests.
  const std::string& serverHost() const { return serverHost_; }
  const std::string& bakServerHost() const { return bakServerHost_; }
  const std::string& accessToken() const { return accessToken_; }
  const std::string& appID() const { return appID_; }
  int64_t serverDiffTime() const { return serverDiffTime_; }
  bool requestRunning() const { return static_cast<bool>(inFlight_); }
  // Command numbers: the one in flight first, then the queue in order.
  std::vector<int64_t> queuedCommands() const;

  // The secret store service under which the token is kept with its sign-in name.
  static constexpr const char* kTokenService = "oa_token";

  // Construction goes through initWithSite / initWithPortal.
  struct Token {};
  OpenAccessAPI(Token, NetOptions options);

 private:
  struct Command {
    int64_t cmdtype = 0;
    std::string type;  // "GET" or "POST"
    std::string url;   // path (and query for 1 to 4)
    std::optional<std::string> accesstoken;
    platform::Value data = platform::Value::object();
    platform::Value params;       // as issued, to rebuild a signed query after a clock correction
    bool clockCorrected = false;  // resent once with a corrected timestamp already
    int failures = 0;             // failed attempts so far
  };
  enum class Build { Ok, Missing, Unknown };

  void commonInit();
  Build buildCommand(int64_t command, const platform::Value& params, Command& out);
  std::string signedQuery(const std::string& pathAndQuery) const;
  int64_t now() const;
  void scheduleRun();
  void scheduleRunAfter(double seconds);
  // Reports a failure of a command; a failed sign-in or token request also fails what waited for it.
  void reportFailure(const std::any& result, int64_t command, int64_t code);
  void stopQueue();
  bool queueRenewal(const Command& failed);
  void runCommand();
  void startPortalLookup(const std::string& portalHost);

  // UrlConnectionDelegate
  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;

  void lookupFinished(bool failed);
  void handleReply();
  void handleTransportFailure(const platform::net::UrlError& error);
  void failedAttempt(Command cmd, int64_t code, bool mayResend);
  void handle200(Command cmd, const std::string& text, int64_t code);
  void handle302(Command cmd);
  void handle400(Command cmd, const std::string& text);
  void takeSignInRedirect(const std::string& location);
  void report(const std::any& result, int64_t command, int64_t code);
  void storeToken(const std::string& token, const std::string& account);
  void forgetStoredToken();
  void removeStoredSiteValues();
  void logLine(const std::string& text, uint64_t type) const;

  NetOptions options_;
  std::shared_ptr<OpenAccessAPIDelegate> delegate_;
  std::string serverHost_, bakServerHost_;
  std::string loginAccount_, loginPassword_;
  std::string accessToken_;
  std::string tokenAccount_;  // the sign-in name the token belongs to
  std::string appID_, privCode_;
  std::shared_ptr<platform::net::UrlConnection> serverSession_, checkSession_;
  std::string serverResponseData_, lookupData_;
  int64_t serverResponseCode_ = 0;
  std::string redirectLocation_;
  int64_t serverDiffTime_ = 0;
  std::deque<Command> queueCommand_;
  std::optional<Command> inFlight_;
  int64_t errorCount_ = 0;
  int64_t renewalCount_ = 0;
  std::string launcherServerHost_, launcherAccessToken_;
  std::string appUuid_;
  std::string deviceName_;
  bool isSetupLoggingActivate_ = false;
  bool runScheduled_ = false;
  bool backingOff_ = false;        // a renewal waits for its back-off: nothing goes before it
  bool signInTokenTaken_ = false;  // the answer being read completed a sign-in
};
