/*
 * Turns the text of a scanned code into a setup record, and converts that record to and from a
 * platform::Value. Parsing splits the text at commas and lets the number of fields decide: a lone
 * field can only be a store link, and six can be a setup code. The record is built in a local and
 * handed over only after its checks, so a result of another kind carries an empty one.
 */
#include "QRCodeScanInfo.h"

#include "platform/foundation/MacAddress.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Keeps empty fields, so "a,,b" gives three and an empty text gives one. The views point into
// text, which must outlive them.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// True for an empty string, which is how a code with an empty PIN field passes.
bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A missing key or a value of another type gives an empty string, so decode accepts an incomplete
// record.
std::string textAt(const platform::Value& archive, const char* key) {
  if (!archive.is_object()) return {};
  auto it = archive.find(key);
  return it != archive.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

platform::Value QRCodeScanInfo::encode() const {
  return platform::Value{{"ModelName", modelName}, {"HardwareVer", hardwareVer},
                         {"TessaraNo", tessaraNo}, {"MACAddress", macAddr},
                         {"SSID", ssid},           {"PIN", pin}};
}

QRCodeScanInfo QRCodeScanInfo::decode(const platform::Value& archive) {
  QRCodeScanInfo r;
  r.modelName = textAt(archive, "ModelName");
  r.hardwareVer = textAt(archive, "HardwareVer");
  r.tessaraNo = textAt(archive, "TessaraNo");
  r.macAddr = textAt(archive, "MACAddress");
  r.ssid = textAt(archive, "SSID");
  r.pin = textAt(archive, "PIN");
  return r;
}

QRCodeScanInfo::Parsed QRCodeScanInfo::parse(std::string_view text, const std::vector<std::string>& storeLinkPrefixes) {
  Parsed result;
  const auto fields = splitFields(text);
  if (fields.size() == 1) {
    const std::string_view link = trimmed(fields[0]);
    for (const auto& prefix : storeLinkPrefixes)
      if (!prefix.empty() && link.starts_with(prefix)) {
        result.kind = Kind::StoreLink;
        return result;
      }
    return result;
  }
  if (fields.size() != kFields || fields[2].size() != kTessaraNoLength) return result;
  QRCodeScanInfo info;
  info.modelName = trimmed(fields[0]);
  info.hardwareVer = trimmed(fields[1]).substr(0, 1);
  info.tessaraNo = trimmed(fields[2]);
  // An empty MAC address rejects the whole code in the test below.
  info.macAddr = platform::mac::strictBare(trimmed(fields[3]));
  info.ssid = trimmed(fields[4]);
  info.pin = trimmed(fields[5]);
  if (info.macAddr.empty() || info.ssid.size() > kMaxSSIDBytes || info.pin.size() > kMaxPinDigits ||
      !allDigits(info.pin))
    return result;
  result.kind = Kind::Setup;
  result.info = std::move(info);
  return result;
}
