/*
 * Flattens the binding into the device's dictionary, sending the numbers and flags as texts:
 * policy 2 becomes "2". isOverWrite is inverted on the way, so true goes out as "0".
 */
#include "camConfigInfo.h"

platform::Value camConfigInfo::setconfBody(bool enable) const {
  return platform::Value{{"enable", enable ? "1" : "0"},
                         {"policy", std::to_string(policy)},
                         {"day", scheduleDay},
                         {"period", schedulePeriod},
                         {"UID", UID},
                         {"overwrite", isOverWrite ? "0" : "1"},
                         {"account", routerAccount},
                         {"password", routerPW},
                         {"no", routerID},
                         {"mac", routerMAC}};
}
