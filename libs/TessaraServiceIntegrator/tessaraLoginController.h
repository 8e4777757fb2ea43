#pragma once
// Sign-in to the cloud portal's web interface with a form (e-mail address and password): follows
// the portal's one-line answers (devices, redirect to another portal host, message, failure), then
// reads the portal's configuration document (XML) into the user defaults, and reports the outcome
// once as a sign-in event code with a message text. Main thread only.
//
// The portal's certificate is checked like any server's, a redirect is followed only to a host of
// the cloud's own domains and only a few times in a row, and the configuration is read without
// entities or a document type.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/UrlConnection.h"

class tessaraDevice;

class tessaraLogincControllerDelegate {
 public:
  virtual ~tessaraLogincControllerDelegate() = default;
  virtual void LoginResult(int64_t /*code*/, const std::string& /*message*/) {}
};

class tessaraLoginController : public platform::net::UrlConnectionDelegate,
                               public std::enable_shared_from_this<tessaraLoginController> {
 public:
  static constexpr int64_t kEventLoginNetworkNotReady = 0x102;
  static constexpr int64_t kEventLoginSuccess = 0x103;
  static constexpr int64_t kEventLoginNoDevice = 0x104;
  static constexpr int64_t kEventLoginFailMessage = 0x105;
  static constexpr int64_t kEventLoginAuthFail = 0x106;
  static constexpr int64_t kEventLoginApiError = 0x107;
  static constexpr int64_t kEventLoginMessage = 0x109;
  static constexpr int64_t kEventLoginTimeout = 0x10A;

  struct NetOptions {
    std::vector<std::string> trustedSuffixes;
    double timeoutSeconds = 60;
    int redirectLimit = 3;
    std::string caFile;
    std::vector<std::string> resolve;
    static NetOptions fromSettings();
  };

  using DeviceList = std::shared_ptr<std::vector<std::shared_ptr<tessaraDevice>>>;

  // Stores the values and sends the sign-in at once.
  static std::shared_ptr<tessaraLoginController> initWithServer(
      const std::string& host, const std::string* username, const std::string* password, DeviceList devices,
      std::shared_ptr<tessaraLogincControllerDelegate> delegate, NetOptions options = NetOptions::fromSettings());
  ~tessaraLoginController() override;

  void postLogin();
  void getConfig();
  // Ends the request under way; nothing is reported for it.
  void cancel();

  const std::string& serverHost() const { return server_host; }
  int64_t runningMode() const { return runningMode_; }

  struct Token {};
  tessaraLoginController(Token, NetOptions options);

 private:
  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;
  void start(platform::net::UrlRequest request, int64_t mode);
  void answer();
  void answerSignIn(const std::string& text);
  // Reads the configuration into the defaults; false for a document that is not well-formed or
  // that carries a document type.
  bool readConfig(const std::string& xml);
  void report(int64_t code, const std::string& message);

  NetOptions options_;
  std::shared_ptr<tessaraLogincControllerDelegate> delegate_;
  std::string server_host;
  std::string login_user, login_pass;
  int64_t runningMode_ = 0;
  std::string loginResultData;
  std::shared_ptr<platform::net::UrlConnection> ServerSession;
  int64_t responseCode = 0;
  DeviceList deviceArray;
  int redirects_ = 0;
};
