#pragma once
// The device dictionaries every screen reads, built from a device's fields and the feature file:
// feature codes to tags (with the model's camera family and, for local connections, "HLS"), the
// sign-in form and the refresh form. Pure work over values and the feature file's queries, so the
// fuzz target runs it alone; the integrator fills DeviceFields from its records.
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class FeatureManager;

namespace tsidict {

// Feature code to tag ("Basic", "2WA", "GANTO" ...); none for a code without a tag.
const char* tagFor(int64_t code);

// The tags of the codes (numbers or decimal texts; other elements are skipped), then the family
// of the model's "default" feature entry (GANTO, TAVRA, ORVEL, Z17: the first it holds), then
// "HLS" when connType is 1 and the entry holds it. No codes: an empty list. No feature file: the
// tags alone.
platform::Value featureTags(FeatureManager* features, const platform::Value& codes, const std::string& model,
                            int64_t connType, const std::string& hwVer);
// The feature entry's tags for the agent version (none when the model has no such entry).
platform::Value featureEntryTags(FeatureManager* features, const std::string& model, const std::string& hwVer,
                                 const std::string& agentVer, int64_t connType);
// Whether the model's push entry reads as true (an entry of another type reads as false).
bool pushEnabled(FeatureManager* features, const std::string& model, const std::string& hwVer,
                 const std::string& agentVer);

// What a sign-in dictionary is made of: the record's information dictionary and fields.
struct DeviceFields {
  platform::Value info = platform::Value::object();  // device_info
  std::string model, hwVer, agentVer;
  std::string appModel;  // the model under which the applications are looked up
  std::string privateIp, privatePort, publicIp, publicPort, authKey, signalAddr;
  platform::Value tessaraService, ctrlStatus, lvrInfo;
  int64_t gen = 1;
};
platform::Value deviceDictionary(FeatureManager* features, const DeviceFields& device);

// The refresh form (no "gen") from an element of the details answer and the stored device_info.
platform::Value refreshDictionary(FeatureManager* features, const platform::Value& element,
                                  const platform::Value& info);

}  // namespace tsidict
