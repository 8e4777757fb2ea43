#pragma once
// The binding of a camera to a storage volume on a router, as the camera's "setconf.cgi" takes it.
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class camConfigInfo {
 public:
  std::string UID;            // the storage volume's id
  std::string routerAccount;  // the router's login account
  std::string routerPW;       // the router's device password
  std::string routerID;       // the router's device number
  std::string routerMAC;
  std::string scheduleDay;     // recording days, one character per weekday
  std::string schedulePeriod;  // recording period
  int32_t policy = 0;          // storage policy
  bool isOverWrite = false;

  // The "setconf.cgi" body: the device reads "overwrite" "0" as "overwrite old recordings".
  platform::Value setconfBody(bool enable) const;
};
