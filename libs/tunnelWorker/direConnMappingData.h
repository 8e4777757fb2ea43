#pragma once
// One running direct test. Releasing the record cancels its request, so a test whose record is
// gone reports nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/UrlConnection.h"

class direConnMappingData {
 public:
  direConnMappingData() = default;
  direConnMappingData(const direConnMappingData&) = delete;
  direConnMappingData& operator=(const direConnMappingData&) = delete;
  ~direConnMappingData();

  std::string tessaraNo;
  std::string mac;                   // the MAC address the device must report
  std::vector<uint8_t> receiveData;  // the reply body so far
  std::shared_ptr<platform::net::UrlConnection> urlSession;
  uint64_t responseCode = 0;
  int64_t connType = 0;   // 1 local network, 2 external address
  int64_t servcType = 0;  // the single service bit tested
};
