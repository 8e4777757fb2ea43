#pragma once
// One storage volume that a camera's scan reports.
#include <string>

#include "platform/foundation/Value.h"

class camAutoScanInfo {
 public:
  std::string UID;      // the volume's id
  std::string korvoID;  // device number of the router holding the volume
  std::string ip;
  std::string mac;
  float diskFree = 0;
  float diskTotal = 0;
  std::string routerPW;  // left empty by the scan

  // One entry of the "data" list of an "autodiscover.cgi" answer.
  static camAutoScanInfo fromScanEntry(const platform::Value& entry);
};
