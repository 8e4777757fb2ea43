#pragma once
// The camera's sound-level stream: a long-lived HTTP body in which every byte is one level
// (0-255). Each level, the refusal or end of the stream and its time-out go to the delegate.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class mySoundDBStreaming;

class mySoundDBStreamingDelegate {
 public:
  virtual ~mySoundDBStreamingDelegate() = default;
  // event: 0 time-out, 1 ended or refused, 2 level received (db 0-255).
  virtual void onSoundDBStreaming(mySoundDBStreaming& /*stream*/, int64_t /*event*/, uint64_t /*db*/) {}
};

class mySoundDBStreaming : public std::enable_shared_from_this<mySoundDBStreaming> {
 public:
  enum Event : int64_t { kEventTimeout = 0, kEventEnded = 1, kEventLevel = 2 };

  static std::shared_ptr<mySoundDBStreaming> initWithDelegate(std::weak_ptr<mySoundDBStreamingDelegate> delegate);
  ~mySoundDBStreaming();
  mySoundDBStreaming(const mySoundDBStreaming&) = delete;
  mySoundDBStreaming& operator=(const mySoundDBStreaming&) = delete;

  void connectWithURL(const std::string& url, double timeout, const std::string& account,
                      std::optional<std::string> password);
  void disconnect();

  // The device whose certificate secure connections must show (its number); empty: host and port.
  void setDeviceKey(std::string key) { deviceKey_ = std::move(key); }
  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }
  void setIsSetupLoggingActivate(bool on) { isSetupLoggingActivate_ = on; }
  int64_t responseCode() const { return responseCode_; }
  bool isConnected() const;

  // What the session delivers.
  void didReceiveResponse(int64_t statusCode);
  void didReceiveData(std::span<const uint8_t> bytes);
  void didCompleteWithError(int64_t errorCode);

  explicit mySoundDBStreaming(std::weak_ptr<mySoundDBStreamingDelegate> delegate);

 private:
  struct Session;
  void report(int64_t event, uint64_t db);

  std::weak_ptr<mySoundDBStreamingDelegate> delegate_;
  std::unique_ptr<Session> session_;
  std::string username_, password_;
  int64_t responseCode_ = 0;
  double timeout_ = 0;
  bool isSetupLoggingActivate_ = false;
  std::string deviceKey_;
};
