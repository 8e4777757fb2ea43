// A camera's configuration dictionary as any JSON value tree: parsing it into the settings record
// (every group type, as a whole and as a reply), the request dictionaries and the comparison must
// never crash, every request dictionary keeps all of its keys as texts, and the comparison is
// reflexive and symmetric.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Classes/CameraSettings/IPCamSettingData.h"

namespace {

const char* const kTypes[] = {"ALLTYPE",
                              "SDCARD",
                              "RECORDER",
                              "MD",
                              "SD",
                              "IR",
                              "EMAIL",
                              "REPEATER",
                              "LED",
                              "PRIVACY",
                              "Thermal_Detect_Config",
                              "DATETIME",
                              "BOOTUPMUSIC",
                              "email",
                              ""};

void checkRequest(const platform::Value& d, size_t keys) {
  if (!d.is_object() || d.size() != keys) __builtin_trap();
  for (const auto& v : d)
    if (!v.is_string()) __builtin_trap();
}

void checkRecord(const IPCamSettingData& r) {
  checkRequest(r.getMDDictionary(), 9);
  checkRequest(r.getSDDictionary(), 7);
  checkRequest(r.getRecorderDictionary(), 20);
  checkRequest(r.getEMAILDictionary(), 11);
  checkRequest(r.getRepeaterDictionary(), 11);
  checkRequest(r.getLEDDictionary(), 1);
  checkRequest(r.getThermalDictionary(), 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::Value config = platform::Value::parse(text, nullptr, /*allow_exceptions=*/false);
  if (config.is_discarded()) return 0;

  IPCamSettingData whole;
  whole.parseAllData(config);
  checkRecord(whole);

  IPCamSettingData reply;
  reply.setParameter(config);
  checkRecord(reply);
  if (config.is_object()) {
    for (auto it = config.begin(); it != config.end(); ++it) {
      IPCamSettingData g;
      g.updateMDStatus(*it);
      g.updateSDStatus(*it);
      // Every group of the tree as a reply of its own, named by its key.
      platform::Value named = config;
      named["TYPE"] = it.key();
      g.setParameter(named);
      checkRecord(g);
    }
  }

  for (const char* type : kTypes) {
    IPCamSettingData one;
    one.setParameterwithType(type, config);
    checkRecord(one);
    const IPCamSettingData copy = one.copyWithZone();
    for (const char* t : kTypes) {
      if (!one.isEqualtoObj(copy, t)) __builtin_trap();
      if (one.isEqualtoObj(whole, t) != whole.isEqualtoObj(one, t)) __builtin_trap();
    }
  }
  whole.setAllSettingFlagto(false);
  whole.parseAllData(config);
  return 0;
}
