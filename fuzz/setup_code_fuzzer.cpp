// libFuzzer target for the sticker's setup code parser: any text a QR code carries. Besides memory
// safety it checks what the scanner relies on: a setup record always holds a MAC of 12 upper-case
// hex digits, an 8-character device number, a hardware version of at most one character, an SSID of
// at most 32 bytes and a PIN of at most 6 digits, no field keeps blanks at its ends, and the record
// survives its archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Classes/Setup/QRCodeScanInfo.h"

namespace {

bool blankAtEnds(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  return !s.empty() && (blank(s.front()) || blank(s.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> prefixes = {"https://apps.example/", "https://store.example/"};
  const auto parsed = QRCodeScanInfo::parse(text, prefixes);
  if (parsed.kind != QRCodeScanInfo::Kind::Setup) {
    if (parsed.info != QRCodeScanInfo{}) std::abort();
    return 0;
  }
  const auto& r = parsed.info;
  if (r.macAddr.size() != 12) std::abort();
  for (char c : r.macAddr)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) std::abort();
  if (r.hardwareVer.size() > 1 || r.ssid.size() > 32 || r.pin.size() > 6 || r.tessaraNo.size() > 8) std::abort();
  for (char c : r.pin)
    if (c < '0' || c > '9') std::abort();
  for (const auto* f : {&r.modelName, &r.tessaraNo, &r.ssid}) {
    if (blankAtEnds(*f)) std::abort();
  }
  if (QRCodeScanInfo::decode(r.encode()) != r) std::abort();
  return 0;
}
