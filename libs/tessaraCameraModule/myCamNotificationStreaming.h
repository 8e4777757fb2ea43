#pragma once
// The camera's status stream: an endless text of "key=value" lines at "/config/notify_stream.cgi".
// Each received line is compared with the last value reported for its key, and the values that
// changed are handed to the delegate in the order the camera sent them.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class CamNotificationStreamingDelegate {
 public:
  virtual ~CamNotificationStreamingDelegate() = default;
  // The values that changed (key -> number, or text for "cameraname"); never empty.
  virtual void onCamNotiStreamingDidReceiveData(const platform::Value& /*changes*/) {}
};

class myCamNotificationStreaming : public std::enable_shared_from_this<myCamNotificationStreaming> {
 public:
  static std::shared_ptr<myCamNotificationStreaming> initWithDelegate(
      std::weak_ptr<CamNotificationStreamingDelegate> delegate);
  ~myCamNotificationStreaming();
  myCamNotificationStreaming(const myCamNotificationStreaming&) = delete;
  myCamNotificationStreaming& operator=(const myCamNotificationStreaming&) = delete;

  // Connects to url; when the secure connection fails, once more to httpURL (plain HTTP).
  void connectWithURL(const std::string& url, double timeout, const std::string& account, const std::string& password,
                      const std::string& httpURL);
  void connectWithURL(const std::string& url, double timeout, const std::string& account,
                      std::optional<std::string> password);
  void disconnect();

  std::weak_ptr<CamNotificationStreamingDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<CamNotificationStreamingDelegate> d) { delegate_ = std::move(d); }
  // The device whose certificate secure connections must show (its number); empty: host and port.
  void setDeviceKey(std::string key) { deviceKey_ = std::move(key); }
  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }
  void setIsSetupLoggingActivate(bool on) { isSetupLoggingActivate_ = on; }
  int64_t responseCode() const { return responseCode_; }
  double connectionTimeout() const { return connectionTimeout_; }
  bool isConnected() const;
  // The last value reported per key.
  const platform::Value& notificationData() const { return notificationData_; }

  // Received bytes of the stream. A line split between deliveries waits for its end; the lines
  // are applied in order, so "md=on" then "md=off" reports 1 and then 0.
  void didReceiveData(std::span<const uint8_t> bytes);
  void didReceiveResponse(int64_t statusCode);
  void didCompleteWithError(int64_t errorCode);

  explicit myCamNotificationStreaming(std::weak_ptr<CamNotificationStreamingDelegate> delegate);

  // A line longer than this without its end is dropped, up to its end: the camera sends short
  // lines.
  static constexpr size_t kMaxPendingLine = 64 * 1024;

 private:
  struct Session;
  void applyLine(std::string_view line, platform::Value& changes);
  void report(platform::Value& changes);

  std::weak_ptr<CamNotificationStreamingDelegate> delegate_;
  std::unique_ptr<Session> session_;
  std::string username_, password_;
  bool hasPassword_ = false;
  int64_t responseCode_ = 0;
  double connectionTimeout_ = 0;
  platform::Value notificationData_ = platform::Value::object();
  std::string strHTTPURL_;
  bool isSetupLoggingActivate_ = false;
  std::string pendingLine_;
  bool discardingLine_ = false;
  std::string deviceKey_;
};
