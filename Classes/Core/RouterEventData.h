#pragma once
// The router handler's event record for the hub; read-only once made.
#include <any>
#include <cstdint>
#include <string>
#include <utility>

class RouterEventData {
 public:
  // Keeps the numbers and copies of the message and of the data (a dictionary or array).
  RouterEventData(uint64_t eventType, int64_t connectType, std::string message, std::any data)
      : routerEventType_(eventType),
        iConnectType_(connectType),
        strMessage_(std::move(message)),
        data_(std::move(data)) {}
  uint64_t routerEventType() const { return routerEventType_; }
  int64_t iConnectType() const { return iConnectType_; }
  const std::string& strMessage() const { return strMessage_; }
  const std::any& data() const { return data_; }

 private:
  uint64_t routerEventType_;
  int64_t iConnectType_;
  std::string strMessage_;
  std::any data_;
};
