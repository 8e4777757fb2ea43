// Fuzz target over the discovery reply path: the datagram checks, the packet decoding into the
// 1,500-byte text buffer, field reading, and both access-point list forms. The first byte picks
// whether the datagram is taken as addressed to us with a correct length field, so the fuzzer
// reaches the decoder quickly.
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WCPDatagram.h"
#include "WCPFields.h"
#include "wcp_base64.h"

std::string wcp::packetAlphabetFromSettings() {
  std::ifstream in(TESSARA_WCP_SETTINGS);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const std::string key = "\"packetAlphabet\": \"";
  const auto at = text.find(key);
  return at == std::string::npos ? std::string() : text.substr(at + key.size(), 64);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = wcp_base64_init() == 0;
  if (!ready || size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> d(data + 1, data + size);
  std::array<uint8_t, 6> own{1, 2, 3, 4, 5, 6};
  if ((mode & 1) && d.size() > 14) {
    std::memcpy(own.data(), d.data() + 2, 6);
    d[0] = static_cast<uint8_t>((d.size() - 14) >> 8);
    d[1] = static_cast<uint8_t>((d.size() - 14) & 0xFF);
  }
  std::vector<uint8_t> buffer(1500);
  std::string body;
  if (wcp::readReply(d, own, buffer, body) != wcp::ReplyCheck::Ok) return 0;
  const std::string text = (mode & 2) ? wcp::rewriteOldAccessPointList(body) : body;
  for (const auto& f : wcp::split(text, ';')) {
    const std::string v = wcp::valueOf(f);
    (void)wcp::boolOf(v);
    (void)wcp::intOf(v);
    (void)wcp::floatOf(v);
    (void)wcp::fieldDecodeAscii(v);
    (void)wcp::macBytes(v);
    if (f.starts_with("L="))
      for (const auto& entry : wcp::split(f.substr(2), '&')) (void)wcp::accessPointFromEntry(entry);
  }
  return 0;
}
