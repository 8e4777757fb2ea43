// Wireless, repeater and access-point commands: the camera's Wi-Fi client settings in the two
// families' forms, the site survey, the camera's own access point and its range-extender mode.
#include "libs/tessaraCameraModule/CgiForm.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"

using platform::Value;
using Slot = tessaraCameraController::Slot;

namespace {

// The ORVEL client-settings form; with apEnable set, "APEnable" goes before "ConfigReboot".
std::string orvelWirelessForm(const Value& s, const char* apEnable) {
  const std::string pass = platform::stringValue(s, "passphrase");
  const int64_t auth = platform::intValueOf(platform::stringValue(s, "auth"));
  // With auth 1 the passphrase length decides the key: 5 and 13 characters are plain text, 10 and
  // 26 are hex digits. So 10 gives encryption 2 with format 1, and 13 gives encryption 3 with
  // format 0. Other lengths leave both at 0. An auth other than 0 and 1 gives encryption 4.
  std::string wep = "0", format = "0";
  if (auth == 1) {
    switch (pass.size()) {
      case 5:
        wep = "2", format = "0";
        break;
      case 10:
        wep = "2", format = "1";
        break;
      case 13:
        wep = "3", format = "0";
        break;
      case 26:
        wep = "3", format = "1";
        break;
      default:
        break;
    }
  } else if (auth != 0) {
    wep = "4";
  }
  CgiForm f;
  // Just the exact text "off" disables the client. The passphrase is sent in one place: in "Key1"
  // for auth 1, otherwise in "PreSharedKey", with the other field left empty.
  f.add("WirelessDisable", platform::stringValue(s, "enable") == "off" ? "1" : "0")
      .add("ConnectionMode", platform::stringValue(s, "mode"))
      .add("SSID", platform::stringValue(s, "essid"))
      .add("WEPEncryption", wep)
      .add("WEPKeyFormat", format)
      .add("Key1", auth == 1 ? pass : std::string())
      .add("Key2", "")
      .add("Key3", "")
      .add("Key4", "")
      .add("TxKey", "1")
      .add("BeaconInterval", "100")
      .add("Preamble", "0")
      .add("AuthenticationType", "2")
      .add("PreSharedKey", auth == 1 ? std::string() : pass);
  if (apEnable) f.add("APEnable", apEnable);
  f.add("ConfigReboot", "No");
  return f.str();
}

std::string otherWirelessForm(const Value& s) {
  const std::string pass = platform::stringValue(s, "passphrase");
  const int64_t auth = platform::intValueOf(platform::stringValue(s, "auth"));
  const int64_t enc = platform::intValueOf(platform::stringValue(s, "encryption"));
  // The numeric settings become this family's words: auth 2 with encryption 2 gives "WPA-PSK" and
  // "AES", auth 5 with encryption 3 gives "WPA2-PSK" and "TKIP". Unlisted numbers fall back to
  // "open" and "none".
  const char* security = auth == 1                  ? "shared"
                         : (auth == 2 || auth == 3) ? "WPA-PSK"
                         : (auth == 5 || auth == 6) ? "WPA2-PSK"
                                                    : "open";
  const char* cipher = enc == 1 ? "WEP" : enc == 2 ? "AES" : enc == 3 ? "TKIP" : "none";
  CgiForm f;
  f.add("enable", platform::stringValue(s, "enable") == "off" ? "off" : "on")
      .add("mode", platform::intValueOf(platform::stringValue(s, "mode")) == 1 ? "ad-hoc" : "managed")
      .add("essid", platform::stringValue(s, "essid"))
      .add("auth", security)
      .add("encryption", cipher);
  if (std::string_view(cipher) == "WEP") {
    const char* format = "ASCII";
    const char* length = "0";
    if (auth == 1) {
      // The same four key lengths as in the ORVEL form, here as words: 10 characters give "hex"
      // and "64", 13 give "ASCII" and "128".
      switch (pass.size()) {
        case 5:
          length = "64";
          break;
        case 10:
          format = "hex", length = "64";
          break;
        case 13:
          length = "128";
          break;
        case 26:
          format = "hex", length = "128";
          break;
        default:
          break;
      }
    }
    f.add("format", format).add("keylength", length).add("activekey", "1").add("key1", pass);
  } else if (std::string_view(cipher) != "none") {
    // For AES and TKIP the key goes out as a passphrase; with "none" no key field is added at all.
    f.add("passphrase", pass);
  }
  return f.str();
}

}  // namespace

void tessaraCameraController::getExtendStatus() {
  issueSetting(Slot::RepeaterRead, "/wireless.cgi", 512);
}

void tessaraCameraController::setExtendMode(int64_t mode, std::string_view ssid, int64_t auth, std::string_view key) {
  // Without the feature nothing is sent. Any mode but 1 sends "WirelessMode" 0 and none of the
  // uplink fields.
  if (!hasFeature("REPEATER")) return;
  CgiForm f;
  f.add("ConfigReboot", "No").add("WirelessMode", mode == 1 ? 1 : 0);
  if (mode == 1) {
    const Value uplink = group("REPEATER");
    // The key must be present, so a group without a stored SSID does not count as the same
    // network, even when the caller passes an empty name.
    const bool same = uplink.contains("Wireless_SSID") && platform::stringValue(uplink, "Wireless_SSID") == ssid;
    // For the network already in use, the stored security and keys are sent back and the auth and
    // key arguments are ignored. A caller cannot change the key of the current uplink this way.
    const int64_t security = same ? platform::intValue(uplink.value("Wireless_WEPEncryption", Value("0"))) : auth;
    f.add("APExtendName", same ? 0 : 1)
        .add("APSSID", ssid)
        .add("APWEPEncryption", security)
        .add("APAuthenticationType", 2);
    if (same) {
      f.add("APKey1", platform::stringValue(uplink, "Wireless_Key1"))
          .add("APPreSharedKey", platform::stringValue(uplink, "Wireless_PreSharedKey"));
    } else if (security == 4) {
      // A new network's key goes where its security type expects it: 4 uses the pre-shared key, 2
      // and 3 use "APKey1", and other values send no key.
      f.add("APPreSharedKey", key);
    } else if (security == 2 || security == 3) {
      f.add("APKey1", key);
    }
  }
  issueSetting(Slot::RepeaterWrite, "/wireless.cgi", 1024, "post", f.str());
}

void tessaraCameraController::getWirelessSetting() {
  if (hasFeature("ORVEL")) {
    // Several reads in this file fetch this same page. Each uses its own slot, so keep them apart
    // when adding another.
    issueSetting(Slot::OrvelWirelessStatus, "/wireless.cgi", 512);
  } else {
    issueSetting(Slot::WirelessStatus, "/config/wireless.cgi", 512);
  }
}

void tessaraCameraController::setWirelessSetting(const Value& settings) {
  // Anything but an object is treated as empty settings, and the form is still sent.
  const Value s = settings.is_object() ? settings : Value::object();
  // The "Wi-Fi set" event follows the camera's answer (or the request's failure), not a clock.
  if (hasFeature("ORVEL")) {
    issueSetting(Slot::WirelessStatusWrite2, "/wireless.cgi", 1024, "post", orvelWirelessForm(s, nullptr));
  } else {
    issueSetting(Slot::WirelessStatusWrite, "/config/wireless.cgi", 1024, "post", otherWirelessForm(s));
  }
}

void tessaraCameraController::getApSurveyList() {
  if (hasFeature("ORVEL")) {
    issueSetting(Slot::OrvelWirelessSurvey, "/sitesurvey.cgi", 512);
  } else {
    issueSetting(Slot::WirelessSurvey, "/config/wlansurvey.cgi", 512);
  }
}

void tessaraCameraController::getWirelessAPSetting() {
  if (hasFeature("ORVEL")) {
    issueSetting(Slot::OrvelWirelessAPSetting, "/wireless.cgi", 512);
  } else {
    issueSetting(Slot::WirelessAPSetting, "/config/wireless_ap.cgi", 512);
  }
}

void tessaraCameraController::getWirelessConnected() {
  if (hasFeature("ORVEL")) {
    issueSetting(Slot::OrvelWirelessInfo, "/iwireless.cgi", 512);
  } else {
    issueSetting(Slot::WirelessStationStatus, "/common/wlan_sta_status.cgi", 512);
  }
}

void tessaraCameraController::closeWirelessAPMode() {
  if (!hasFeature("ORVEL")) {
    issueSetting(Slot::WirelessAPSettingControl, "/config/wireless_ap.cgi", 1024, "post",
                 CgiForm().add("enable", "off").str());
    return;
  }
  // On ORVEL the access-point switch is part of the client form, so the whole form must be sent
  // again with the stored client settings. Sending the switch alone is not an option this path
  // has.
  const Value status = group("WIRELESS_STATUS");
  if (status.is_object() && myConfigDic_->contains("WIRELESS_STATUS")) {
    // "enable" is not among the copied keys, so the form goes out with "WirelessDisable" 0 and the
    // client stays on while the access point is turned off.
    Value s = Value::object();
    for (const char* k : {"essid", "mode", "auth", "encryption", "passphrase"})
      if (status.contains(k)) s[k] = status[k];
    closeOrvelCameraAPMode(s);
    return;
  }
  // With no stored settings to send back, this call only starts reading them. lastEvent_ is set
  // before the request goes out, so it is already in place when an answer arrives.
  lastEvent_ = 48;
  getWirelessSetting();
}

void tessaraCameraController::closeOrvelCameraAPMode(const Value& settings) {
  // The "0" adds "APEnable" with that value, which setWirelessSetting leaves out of the same form
  // by passing a null pointer.
  issueSetting(Slot::OrvelAPClose, "/wireless.cgi", 1024, "post",
               orvelWirelessForm(settings.is_object() ? settings : Value::object(), "0"));
}
