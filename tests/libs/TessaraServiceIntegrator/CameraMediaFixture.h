/*
 * Gives a test objects that remember each call they get, and feature answers from fixed tables.
 * MediaDelegate has four overloads of onTSIIPCam, for events, pictures, audio and snapshots, and
 * each appends to its own public vector. Nothing here clears these vectors, so counts run over the
 * whole life of the object. featureStandIns returns a set of callables that a test installs in the
 * integrator before it adds devices.
 */
#pragma once
// What the tunnel and camera media tests share: a camera delegate that records everything it is
// told, delegates that answer only the recorder or the router interface, and stand-ins for the
// feature tag list and the feature file (areas built beside the integrator).
#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IntegratorFixture.h"

namespace tessara::testing {

class MediaDelegate : public TSIIPCamDelegate {
 public:
  struct Event {
    std::string key;
    int64_t code;
    std::string errText;
    int64_t connType;
    std::any param;
  };
  struct Image {
    std::string key;
    TSIImage image;
    int64_t format;
    uint64_t originByte;
  };
  void onTSIIPCam(const std::string& key, int64_t event, const std::string& err, int64_t connType,
                  const std::any& param) override {
    events.push_back({key, event, err, connType, param});
  }
  void onTSIIPCam(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte) override {
    images.push_back({key, image, format, originByte});
  }
  // Only the number of bytes is kept, so a test can wait for an amount of sound but can't check
  // its content.
  void onTSIIPCam(const std::string& key, std::span<const uint8_t> audio,
                  const platform::media::AudioStreamBasicDescription&) override {
    audioKeys.push_back(key);
    audioBytes += audio.size();
  }
  // The span doesn't own its bytes, so they are copied into a string that stays valid after the
  // call and can be compared whole.
  void onTSIIPCam(const std::string& key, std::span<const uint8_t> snapshot) override {
    snapshots.push_back({key, std::string(snapshot.begin(), snapshot.end())});
  }
  size_t count(int64_t code) const {
    size_t n = 0;
    for (const auto& e : events) n += e.code == code ? 1 : 0;
    return n;
  }
  // Searches from the newest event back and returns null if the code never came. The pointer
  // refers into events, so a later event may invalidate it: use it before the run loop runs again.
  const Event* last(int64_t code) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->code == code) return &*it;
    return nullptr;
  }
  size_t imagesOfFormat(int64_t format) const {
    size_t n = 0;
    for (const auto& i : images) n += i.format == format ? 1 : 0;
    return n;
  }
  std::vector<Event> events;
  std::vector<Image> images;
  std::vector<std::string> audioKeys;
  size_t audioBytes = 0;
  std::vector<std::pair<std::string, std::string>> snapshots;
};

class RecorderOnlyDelegate : public TSINVRDelegate {
 public:
  void onTSINVR(const std::string& key, int64_t event, const std::string& err, int64_t, const std::any&) override {
    events.push_back({key, event, err});
  }
  struct Event {
    std::string key;
    int64_t code;
    std::string errText;
  };
  std::vector<Event> events;
};

class RouterOnlyDelegate : public TSIRouterDelegate {
 public:
  void onTSIRouter(const std::string& key, int64_t event, const std::string& err, int64_t, const std::any&) override {
    events.push_back({key, event, err});
  }
  struct Event {
    std::string key;
    int64_t code;
    std::string errText;
  };
  std::vector<Event> events;
};

// A few feature codes and their tags, as the sign-in area's table gives them.
inline TessaraServiceIntegrator::FeatureQueries featureStandIns(std::map<std::string, platform::Value> configs = {}) {
  TessaraServiceIntegrator::FeatureQueries q;
  // Tags keep the order of the codes and unknown codes are dropped. With connection type 1, codes
  // 304, 301, 10 give GANTO, STATUS, 2WA and then HLS. A value that isn't an array gives an empty
  // list, without HLS.
  q.featureArray = [](const platform::Value& codes, const std::string&, int64_t connType, const std::string&) {
    static const std::map<int64_t, const char*> tags = {{10, "2WA"},    {20, "2WF"},    {301, "STATUS"}, {302, "TAVRA"},
                                                        {303, "ORVEL"}, {304, "GANTO"}, {305, "Z17"},    {8, "IR"}};
    platform::Value out = platform::Value::array();
    if (!codes.is_array()) return out;
    for (const auto& c : codes) {
      auto it = tags.find(platform::intValue(c));
      if (it != tags.end()) out.push_back(it->second);
    }
    if (connType == 1) out.push_back("HLS");
    return out;
  };
  q.modelGroup = [](const std::string& model) -> std::optional<std::string> {
    if (model.rfind("TC-", 0) == 0) return "CAMERA";
    if (model.rfind("TR-", 0) == 0) return "ROUTER";
    return std::nullopt;
  };
  // The table is captured by copy, so the callable can outlive the caller's map. Another kind than
  // 1, or a model not in the table, gives an empty array.
  q.deviceConfig = [configs](uint64_t kind, const std::string& model, const std::string&, const std::string&) {
    auto it = configs.find(model);
    return kind == 1 && it != configs.end() ? it->second : platform::Value::array();
  };
  return q;
}

}  // namespace tessara::testing
