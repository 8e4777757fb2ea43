#include "LRLog.h"

#include "NSStringEncoding.h"
#include "myDebug.h"
#include "myDebugPrint.h"
#include "platform/foundation/Settings.h"

namespace lrlog {

namespace {

constexpr std::string_view kMask = "********";

void replaceAll(std::string& text, std::string_view what) {
  // Secrets of one or two characters would mask half the line and say nothing useful; they are
  // still removed from the header and field forms by the structured masking below.
  if (what.size() < 3) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + kMask.size()))
    text.replace(at, what.size(), kMask);
}

}  // namespace

uint64_t traceBit() {
  static const uint64_t bit = static_cast<uint64_t>(platform::settingInt("localrecording", "trace_bit", 0x4000));
  return bit;
}

bool enabled() {
  return (traceBit() & mytrace::mask()) != 0;
}

std::string mask(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  for (const auto& s : secrets) {
    if (s.empty()) continue;
    replaceAll(out, s);
    replaceAll(out, nsstring::urlEncode(s));
  }
  return myDebug::removeSensitiveContent(out);
}

void write(std::string_view text, const std::vector<std::string>& secrets) {
  if (!enabled()) return;
  const std::string line = mask(text, secrets);
  myDebugPrint(traceBit(), "%s\n", line.c_str());
}

}  // namespace lrlog
