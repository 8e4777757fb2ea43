/*
 * Stores what a camera controller reports in public vectors, in order of arrival, for a test to
 * examine later. The onCameraController overloads are told apart by their parameters, and the
 * bytes behind each span are copied, so records outlive the callback. Events and frames also have
 * an optional hook, which runs inside the callback. Nothing here locks, so a test must order its
 * reads after callbacks from another thread.
 */
#pragma once
// A camera controller delegate for tests: records every event (with the "TYPE" of the moment),
// frame, audio block and snapshot, and can run a hook on each event.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class CameraControllerRecorder : public tessaraCameraControllerDelegate, public tessaraCameraControllerVideoDelegate {
 public:
  struct Event {
    int64_t code;
    int64_t errorCode;
    std::string type;
  };
  struct Frame {
    std::vector<uint8_t> bytes;
    uint64_t width, height;
    int64_t format, codingType;
  };
  struct Audio {
    std::vector<uint8_t> bytes;
    platform::media::AudioStreamBasicDescription format;
  };

  void onCameraController(tessaraCameraController& c, int64_t event, int64_t errorCode,
                          const platform::Value& param) override {
    events.push_back({event, errorCode, platform::stringValue(param, "TYPE")});
    // The event is stored first, so a hook that calls count(event) already sees this one.
    if (onEvent) onEvent(c, event);
  }
  void onCameraController(tessaraCameraController& c, std::span<const uint8_t> frame, uint64_t w, uint64_t h,
                          int64_t format, int64_t codingType) override {
    frames.push_back({{frame.begin(), frame.end()}, w, h, format, codingType});
    // The hook gets a reference into frames, which a later frame may move; a hook that keeps the
    // frame must copy it.
    if (onFrame) onFrame(c, frames.back());
  }
  void onCameraController(tessaraCameraController&, std::span<const uint8_t> audio,
                          const platform::media::AudioStreamBasicDescription& format) override {
    audio_.push_back({{audio.begin(), audio.end()}, format});
  }
  void onCameraController(tessaraCameraController&, std::span<const uint8_t> snapshot) override {
    snapshots.emplace_back(snapshot.begin(), snapshot.end());
  }

  size_t count(int64_t code) const {
    size_t n = 0;
    for (const auto& e : events) n += e.code == code ? 1 : 0;
    return n;
  }
  bool has(int64_t code) const { return count(code) > 0; }
  // Keeps order and repeats, so a test can compare a whole sequence at once.
  std::vector<int64_t> codes() const {
    std::vector<int64_t> out;
    for (const auto& e : events) out.push_back(e.code);
    return out;
  }
  const std::vector<Audio>& audio() const { return audio_; }

  std::vector<Event> events;
  std::vector<Frame> frames;
  std::vector<Audio> audio_;
  std::vector<std::vector<uint8_t>> snapshots;
  std::function<void(tessaraCameraController&, int64_t)> onEvent;
  std::function<void(tessaraCameraController&, const Frame&)> onFrame;
};

}  // namespace tessara::peers
