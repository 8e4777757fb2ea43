// The repeater key check asks the hub for the one rule the camera request is checked with, so a
// key the page accepts is never refused when sent (and the other way round). Kept apart from the
// rest of the record, which needs nothing of the hub.
#include "Classes/Core/TessaraGlobalHandler.h"
#include "IPCamSettingData.h"

bool IPCamSettingData::checkRepeaterKeyLength(std::string_view candidate) const {
  // Judged against the mode alone: the key stored for another mode (or none at all) says nothing
  // about whether this one suits.
  return TessaraGlobalHandler::repeaterKeyFits(repeater_APWEPEncryption, candidate);
}
