/*
 * Implements the text setters of the discovery record. Each hands its view to wcpRecordText, which
 * returns an owned string, so the caller may reuse or release its buffer once the setter returns.
 */
#include "deviceWCPInfo.h"

void deviceWCPInfo::setMac(std::optional<std::string_view> v) {
  mac_ = wcpRecordText(v);
}
void deviceWCPInfo::setModel(std::optional<std::string_view> v) {
  model_ = wcpRecordText(v);
}
void deviceWCPInfo::setName(std::optional<std::string_view> v) {
  name_ = wcpRecordText(v);
}
void deviceWCPInfo::setIp(std::optional<std::string_view> v) {
  ip_ = wcpRecordText(v);
}
void deviceWCPInfo::setAgentVer(std::optional<std::string_view> v) {
  agentVer_ = wcpRecordText(v);
}
void deviceWCPInfo::setFwVer(std::optional<std::string_view> v) {
  fwVer_ = wcpRecordText(v);
}
void deviceWCPInfo::setHwVer(std::optional<std::string_view> v) {
  hwVer_ = wcpRecordText(v);
}
