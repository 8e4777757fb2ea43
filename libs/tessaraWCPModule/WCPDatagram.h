#pragma once
// Reading a received datagram and the access-point list forms: plain functions over outside
// input, shared by the controller and the fuzz target.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "WCPRecords.h"

namespace wcp {

enum class ReplyCheck {
  Ok,
  TooShort,     // 14 bytes or fewer
  OtherTarget,  // addressed to another phone
  BadLength,    // length field is not the datagram length minus 14
  Undecodable,  // the packet encoding does not decode into the text buffer
  NotAscii,
  Empty,  // no "," or nothing after it
};

// Checks a datagram as every reply is checked and decodes its text into `textBuffer` (whose size
// is the limit); on Ok, `body` is the text after the length prefix.
ReplyCheck readReply(std::span<const uint8_t> datagram, const std::array<uint8_t, 6>& ownMac,
                     std::vector<uint8_t>& textBuffer, std::string& body);

// One entry of an access-point list ("L=" value split at "&"), by its number of parts.
std::shared_ptr<wirelessAPInfo> accessPointFromEntry(const std::string& entry);
// An old device's list: "<head>,<p1;p2;...;>,<q1;...;>" becomes "<head>;L=p1,p2,...&q1,...".
// Texts without a "," that has something after it come back unchanged.
std::string rewriteOldAccessPointList(const std::string& content);

}  // namespace wcp
