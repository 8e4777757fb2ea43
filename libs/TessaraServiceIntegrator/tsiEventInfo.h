#pragma once
// One recorded event handed to the recording screens.
#include <string>

#include "libs/recording/EventInfo.h"
#include "platform/foundation/Value.h"

class tsiEventInfo {
 public:
  std::string uid;        // the service's event number in decimal (the cache row when it has none)
  std::string timestamp;  // milliseconds since 1970
  platform::Value preview = platform::Value::object();  // preview image addresses

  tsiEventInfo() = default;
  static tsiEventInfo initWithEventInfo(const EventInfo& info);

  // What raised the event, its name and its recording policy, as the service gives them.
  const std::string& source() const { return source_; }
  const std::string& name() const { return name_; }
  const std::string& policy() const { return policy_; }

 private:
  std::string source_, name_, policy_;
};
