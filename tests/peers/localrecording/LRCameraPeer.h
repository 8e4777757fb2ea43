#pragma once
// A simulated camera's local recording endpoints: "autodiscover.cgi" (the volumes it sees),
// "queryconf.cgi" and "setconf.cgi" (it keeps what it is sent, decoded, so a read returns it) and
// "unbindsetting.cgi"; each only with "Authorization" (and "Cookie: uid=") "Basic admin:<password>".
#include <mutex>
#include <string>

#include "peers/localrecording/LRDevicePeer.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class LRCameraPeer : public LRDevicePeer {
 public:
  LRCameraPeer(std::string password, Options options = {});

  void addVolume(platform::Value volume);
  // The configuration as last written (decoded fields).
  platform::Value config() const;
  void setConfig(platform::Value config);

 private:
  bool checkAdmin(HttpExchange& ex);

  std::string password_;
  mutable std::mutex mu_;
  platform::Value volumes_ = platform::Value::array();
  platform::Value config_ = platform::Value::object();
};

}  // namespace tessara::peers
