#pragma once
// The client of one device's "/localrecording/" endpoints (a router or storage device, or a
// camera): it logs in (the router answers a session, a camera login is only remembered), keeps
// that login, sends one request per operation and reports through exactly one of two callbacks:
// completion with the answer's dictionary, or failure with a code and a message.
//
// Codes of its own (besides HTTP statuses, platform error codes and the devices' "error_code"):
//   "203" not logged in (synchronous, nothing sent) - log in first;
//   "204" empty answer; "306" answer not a JSON object; "-1001" no answer within the time-out;
//   "401" login refused or session lost - the controller logs in again once and repeats.
// Every callback runs on the main loop. The camera login, the login guard and the two URL
// builders call back inside the call; requests call back later, also when the owner has dropped
// the client meanwhile (the request keeps itself and its callbacks alive).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "LRAnswerReader.h"
#include "platform/foundation/Value.h"

class LocalRecordingAPIs : public std::enable_shared_from_this<LocalRecordingAPIs> {
 public:
  using CompleteCallback = std::function<void(platform::Value dict)>;
  using FailCallback = std::function<void(const std::string& code, const std::string& message)>;

  static std::shared_ptr<LocalRecordingAPIs> init();

  // The device number (or other identity) whose first HTTPS certificate is pinned for this
  // client's requests; the controller passes the device's number before logging in.
  void setCertificateKey(std::string deviceKey) { certificateKey_ = std::move(deviceKey); }

  // ---- login and session ----
  bool loginWithIPAddress(const std::string& ip, const std::string& port, const std::string& username,
                          const std::string& password, bool isCamera, bool isSSL, const std::string& playlistIP,
                          const std::string& playlistPort, CompleteCallback complete, FailCallback fail);
  bool checkLogin() const { return isLogin_; }
  void logout() { isLogin_ = false; }
  void retryLoginWithComplete(CompleteCallback complete, FailCallback fail);

  // ---- router operations ----
  void routerGetRecordRangeWithTessaraId(const std::string& tessaraNo, bool isCamera, CompleteCallback complete,
                                         FailCallback fail);
  void routerGetTimeLineListWithTessaraId(const std::string& tessaraNo, const std::string& startTime,
                                          const std::string& endTime, bool isCamera, CompleteCallback complete,
                                          FailCallback fail);
  void routerGetEventListWithTessaraId(const std::string& tessaraNo, const std::string& startTime,
                                       const std::string& endTime, bool isCamera, CompleteCallback complete,
                                       FailCallback fail);
  void routerGetUnbindMappingWithIsCamera(bool isCamera, CompleteCallback complete, FailCallback fail);
  void routerSetUnbindMappingWithVolumeID(const std::string& volumeId, const std::string& cameraTessaraId,
                                          bool isCamera, CompleteCallback complete, FailCallback fail);
  void routerGetUsedTimeWithTessaraId(const std::string& tessaraNo, bool isCamera, CompleteCallback complete,
                                      FailCallback fail);
  // URL builders: no request; complete inside the call.
  void routerGetPlayListFromLocalRecordingWithTessaraId(const std::string& tessaraNo, const std::string& startTime,
                                                        bool isCamera, CompleteCallback complete, FailCallback fail);
  void routerGetPreviewImageWithTessaraId(const std::string& tessaraNo, const std::string& timestamp, bool isCamera,
                                          CompleteCallback complete, FailCallback fail);

  // ---- camera operations ----
  void camAutoDiscoverDevicesWithComplete(CompleteCallback complete, FailCallback fail);
  void camGetLocalRecordingConfigWithComplete(CompleteCallback complete, FailCallback fail);
  void camSetLocalRecordingConfig(const platform::Value& config, CompleteCallback complete, FailCallback fail);
  void camUnbindMappingWithComplete(CompleteCallback complete, FailCallback fail);

  // ---- utilities ----
  static std::string basic64(std::span<const uint8_t> bytes);
  static std::string getErrorMessage(const platform::Value& code) { return LRAnswerReader::errorMessage(code); }

  // The outcome of the last login, with the session masked.
  const std::string& responseString() const { return responseString_; }
  void setResponseString(std::string s) { responseString_ = std::move(s); }

  // Milliseconds since 1970 for the playlist's "trigger" (tests inject a fixed clock).
  using MillisClock = std::function<int64_t()>;
  void setMillisClock(MillisClock clock) { millisClock_ = std::move(clock); }

 private:
  LocalRecordingAPIs() = default;

  struct Operation {
    const char* endpoint;
    int32_t method;
    int32_t type;
    LRAnswerReader::SuccessTest test;
  };

  bool loginGuard(const FailCallback& fail) const;
  std::string endpointUrl(const char* endpoint) const;
  std::optional<std::string> routerAuth(bool isCamera) const;
  std::string adminAuth() const;
  void addTransportCredentials(platform::Value& param) const;
  void send(const Operation& op, platform::Value* param, const std::optional<std::string>& auth,
            CompleteCallback complete, FailCallback fail);
  void routerLogin(const std::string& ip, const std::string& port, const std::string& username,
                   const std::string& password, bool isSSL, const std::string& playlistIP,
                   const std::string& playlistPort, CompleteCallback complete, FailCallback fail);

  bool isLogin_ = false;
  bool isSSLConnection_ = false;
  std::string deviceIp_, devicePort_;
  std::string deviceUsername_, devicePassword_;
  std::string deviceCookie_;
  std::string deviceAuth_;
  std::string playlistIp_, playlistPort_;
  std::string responseString_;
  std::string certificateKey_;
  MillisClock millisClock_;
};
