// The codec's one tie to the settings file, kept apart so the fuzz target can supply its own.
#include "platform/foundation/Settings.h"
#include "wcp_base64.h"

std::string wcp::packetAlphabetFromSettings() {
  return platform::settingString("wcp", "packetAlphabet");
}
