#pragma once
// One camera's cloud recording plan, as the recording screens fill it for a subscription.
#include <string>

class tsiCNVRService {
 public:
  std::string uid;  // the camera's device number
  std::string plan;
  std::string space;
  std::string plan_expire_time;
  std::string content_valid_thru;
  std::string state;
};
