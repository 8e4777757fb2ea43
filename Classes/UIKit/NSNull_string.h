#pragma once
// Lets a null read from a parsed document be compared like a text without failing.
#include "platform/foundation/Value.h"

class NSNull_string {
 public:
  // True when the argument is none or null; false for any text, the empty one too.
  static bool isEqualToString(const platform::Value& other) { return other.is_null(); }
};
