/*
 * Turns a received datagram into checked text, and access-point text into records. An old device's
 * list first goes through rewriteOldAccessPointList, which yields the "&"-separated form whose
 * entries accessPointFromEntry reads by position. No state is kept between calls.
 */
#include "WCPDatagram.h"

#include <algorithm>

#include "WCPFields.h"
#include "wcp_base64.h"

namespace wcp {

ReplyCheck readReply(std::span<const uint8_t> datagram, const std::array<uint8_t, 6>& ownMac,
                     std::vector<uint8_t>& textBuffer, std::string& body) {
  // Must come first: the checks below read the 14 header bytes, and the payload has to hold at
  // least one byte.
  if (datagram.size() <= 14) return ReplyCheck::TooShort;
  if (!std::equal(ownMac.begin(), ownMac.end(), datagram.begin() + 2)) return ReplyCheck::OtherTarget;
  // Big-endian payload size: 0x01 0x2C means 300, so the datagram must be 314 bytes long.
  const size_t length = (size_t{datagram[0]} << 8) | datagram[1];
  if (length != datagram.size() - 14) return ReplyCheck::BadLength;
  // Goes in as the buffer's capacity and comes back as the decoded length.
  size_t cap = textBuffer.size();
  if (cap == 0 ||
      wcp_base64_decode(reinterpret_cast<const char*>(datagram.data() + 14), length, textBuffer.data(), &cap, 0) < 0)
    return ReplyCheck::Undecodable;
  const std::string text(reinterpret_cast<const char*>(textBuffer.data()), cap);
  if (!isAscii(text)) return ReplyCheck::NotAscii;
  const size_t comma = text.find(',');
  if (comma == std::string::npos || comma + 1 >= text.size()) return ReplyCheck::Empty;
  body = text.substr(comma + 1);
  return ReplyCheck::Ok;
}

namespace {
// Maps dBm to percent: -60 gives 27.5 * 1.6 = 44. The limits apply before the cast, which is
// undefined for out-of-range doubles.
uint64_t strengthOf(const std::string& level) {
  const double s = (static_cast<double>(intOf(level)) + 87.5) * 1.6;
  // A strength is a percentage: a level above -25 dBm reads as full, not as 140.
  return s < 0 ? 0 : s > 100 ? 100 : static_cast<uint64_t>(s);
}
uint64_t percent(const std::string& v) {
  return static_cast<uint64_t>(std::clamp<int64_t>(intOf(v), 0, 100));
}
uint64_t u(const std::string& v) {
  return static_cast<uint64_t>(intOf(v));
}
}  // namespace

std::shared_ptr<wirelessAPInfo> accessPointFromEntry(const std::string& entry) {
  auto ap = std::make_shared<wirelessAPInfo>();
  const auto p = split(entry, ',');
  // Five parts put security before encryption and carry a ready percentage; six or seven put
  // encryption first and carry a dBm level.
  if (p.size() == 5) {
    ap->setSsid(fieldDecodeBytes(p[0]));
    ap->setWirelessSignal(percent(p[4]));
    ap->setWirelessEncType(u(p[3]));
    ap->setWirelessSecuType(u(p[2]));
    ap->setWirelessMode(u(p[1]));
  } else if (p.size() == 6) {
    ap->setSsid(fieldDecodeBytes(p[2]));
    ap->setWirelessSignal(strengthOf(p[1]));
    ap->setWirelessEncType(u(p[3]));
    ap->setWirelessSecuType(u(p[4]));
    ap->setWirelessMode(u(p[5]));
  } else if (p.size() == 7) {
    ap->setSsid(fieldDecodeBytes(p[2]));
    ap->setWirelessSignal(strengthOf(p[1]));
    ap->setWirelessEncType(u(p[4]));
    ap->setWirelessSecuType(u(p[5]));
    ap->setWirelessMode(u(p[6]));
  } else if (p.size() >= 8) {
    ap->setSsid(fieldDecodeBytes(p[2]));
    ap->setWirelessSignal(strengthOf(p[1]));
  } else {
    ap->setSsid("");
  }
  return ap;
}

std::string rewriteOldAccessPointList(const std::string& content) {
  const size_t comma = content.find(',');
  if (comma == std::string::npos || comma + 1 >= content.size()) return content;
  const std::string rest = content.substr(comma + 1);
  std::string out;
  // "H,a;b;,c;d;" becomes "H;L=a,b&c,d": ";," separates entries, a lone ";" separates parts, and
  // the comma left by the final ";" is dropped.
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == ';' && i + 1 < rest.size() && rest[i + 1] == ',') {
      out += '&';
      ++i;
    } else {
      out += rest[i] == ';' ? ',' : rest[i];
    }
  }
  if (!out.empty() && out.back() == ',') out.pop_back();
  return content.substr(0, comma) + ";L=" + out;
}

}  // namespace wcp
