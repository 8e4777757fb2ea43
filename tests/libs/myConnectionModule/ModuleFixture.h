#pragma once
// An owner of a connection module that records what it is told, and the loop helpers the
// transport tests share: sockets run in real time, timers on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "myConnectionModule.h"
#include "platform/foundation/RunLoop.h"

struct ModuleEvent {
  std::string url;
  int64_t event;
  int64_t code;
};

class RecordingOwner : public myConnectionModuleDelegate,
                       public myConnectionModuleDataDelegate,
                       public myConnectionModuleBufferDelegate {
 public:
  std::vector<ModuleEvent> events;
  std::vector<std::string> bodies;          // whole bodies of single requests
  std::string streamed;                     // bytes consumed from stream deliveries
  std::vector<std::string> deliveries;      // each stream delivery, as handed over
  std::function<void(myBuffer&)> onBuffer;  // replaces the default consume-all

  void onDeviceConnection(myConnectionModule&, const std::string& url, int64_t event, int64_t code) override {
    events.push_back({url, event, code});
  }
  void onDeviceConnection(myConnectionModule&, std::span<const uint8_t> data) override {
    bodies.emplace_back(reinterpret_cast<const char*>(data.data()), data.size());
  }
  void onDeviceConnection(myConnectionModule&, myBuffer& buffer) override {
    deliveries.emplace_back(reinterpret_cast<const char*>(buffer.getBytesPtrAtReadIndex()), buffer.length());
    if (onBuffer) {
      onBuffer(buffer);
      return;
    }
    streamed += deliveries.back();
    buffer.setReadIndex(buffer.writeIndex());
  }
  size_t count(int64_t event) const {
    size_t n = 0;
    for (const auto& e : events) n += e.event == event;
    return n;
  }
};

// Only the event and whole-body operations: streams end after their first delivery.
class BodyOnlyOwner : public myConnectionModuleDelegate, public myConnectionModuleDataDelegate {
 public:
  std::vector<ModuleEvent> events;
  std::vector<std::string> bodies;
  void onDeviceConnection(myConnectionModule&, const std::string& url, int64_t event, int64_t code) override {
    events.push_back({url, event, code});
  }
  void onDeviceConnection(myConnectionModule&, std::span<const uint8_t> data) override {
    bodies.emplace_back(reinterpret_cast<const char*>(data.data()), data.size());
  }
};

inline platform::RunLoop& loop() {
  return platform::RunLoop::main();
}

inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds t = std::chrono::seconds(10)) {
  return loop().runUntil(pred, t);
}

// Real-time socket work interleaved with virtual time: each round processes sockets briefly, then
// moves the virtual clock by step. Bounded by rounds.
inline bool pumpVirtual(const std::function<bool()>& pred, std::chrono::milliseconds step, int rounds = 200) {
  for (int i = 0; i < rounds && !pred(); ++i) {
    loop().runUntil(pred, std::chrono::milliseconds(30));
    if (pred()) break;
    loop().advance(step);
  }
  return pred();
}

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { loop().useVirtualClock(true); }
  void TearDown() override {
    loop().runUntilIdle();
    loop().useVirtualClock(false);
  }
};
