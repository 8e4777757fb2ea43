#pragma once
// Where a registered device can be reached, as its signalling server last described it. All ports
// are 0 until known.
#include <cstdint>
#include <string>

class deviceInfo {
 public:
  std::string tessaraNo;
  std::string mac;         // as the signalling service gives it ("mac")
  std::string authKey;     // from the cloud device details; never traced
  std::string sigSerAddr;  // host (or host:port) of the device's signalling server
  int64_t caps = 0;        // capability bits; 2: serves https; -2: information could not be had
  std::string localIP;
  uint64_t localHttpPort = 0;
  uint64_t localHttpsPort = 0;
  uint64_t localSLiveviewHttpPort = 0;
  uint64_t localSLiveviewHttpsPort = 0;
  std::string externalIP;
  uint64_t externalHttpPort = 0;
  uint64_t externalHttpsPort = 0;
  uint64_t externalLiveViewPort = 0;
  uint64_t externalPlayBackPort = 0;
  uint64_t externalSLiveviewHttpPort = 0;
  uint64_t externalSLiveviewHttpsPort = 0;
  uint64_t errorTimes = 0;  // consecutive failed (or address-less) information replies
  uint64_t localShareCheckPort = 0;
  uint64_t localShareHttpPort = 0;
  uint64_t localShareHttpsPort = 0;
  uint64_t externalShareCheckPort = 0;
  uint64_t externalShareHttpPort = 0;
  uint64_t externalShareHttpsPort = 0;
};
