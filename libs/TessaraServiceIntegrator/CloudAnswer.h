#pragma once
// What an answer of the cloud's REST interface must hold before any of it is used: one rule per
// command for the shape of a "200" answer. An answer that misses it (not JSON, empty, an array, an
// object without the fields its command answers with) is a failure of that command, never a
// success with nothing in it. Pure text work (no I/O), so a fuzz target runs it alone.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"

namespace cloudanswer {

// The parsed answer of `command` when it has that command's shape; none otherwise.
//  1: a non-empty text "access_token"; 3 (revoke) and 43 (setup log): any object;
//  every other command: a "data" member, and for 11 an array of objects (null entries allowed),
//  for 12 an array of objects, for 19 and 32 an object with a "services" array, for 4, 7, 23 and
//  24 an object.
std::optional<platform::Value> readAnswer(int64_t command, std::string_view body);

}  // namespace cloudanswer
