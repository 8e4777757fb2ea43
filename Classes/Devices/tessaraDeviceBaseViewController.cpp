/*
 * Keeps a page's own copy of its device in step with what the opener passes and with a camera's
 * name answer. Both setPageArguments and a successful rename end in deviceDidChange, the hook in
 * which a subclass reacts. The constructor sets the copy without calling it.
 */
#include "tessaraDeviceBaseViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"

using platform::Value;

tessaraDeviceBaseViewController::tessaraDeviceBaseViewController(std::string nibName, const Value& device)
    : ViewController(std::move(nibName)), dicDevice_(device.is_object() ? device : Value::object()) {}

bool tessaraDeviceBaseViewController::updateDeviceStatus(const Value& configuration) {
  if (platform::stringValue(dicDevice_, "group") != "CAMERA") return false;
  if (!configuration.is_object() || !configuration.contains("CONFIG_DONE")) return false;
  if (!configuration.contains("NAME")) return false;
  const Value& name = configuration.at("NAME");
  if (!name.is_object() || !name.contains("CameraName") || !name.at("CameraName").is_string()) return false;
  auto hub = TessaraGlobalHandler::sharedInstance();
  const auto& cloud = hub ? hub->remoteDevice() : nullptr;
  if (!cloud || !cloud->allDevicesArray()) return false;
  const std::string number = platform::stringValue(dicDevice_, "korvono");
  if (number.empty()) return false;  // a local device is not in the cloud list
  for (const auto& entry : *cloud->allDevicesArray()) {
    const auto* d = std::get_if<Value>(&entry);
    if (!d || platform::stringValue(*d, "korvono") != number) continue;
    // Only the page's copy is renamed; the matching cloud entry just proves that the device is in
    // the list and is not written here.
    dicDevice_["name"] = name.at("CameraName");
    deviceDidChange();
    return true;
  }
  return false;
}

// The first key that holds a dictionary wins, so {"device": {...}, "connectType": 2} yields the
// inner one. A key holding anything else is passed over.
Value deviceArgument(const Value& arguments) {
  if (!arguments.is_object()) return Value::object();
  for (const char* key : {"tessaraDevice", "InfoDict", "infoDict", "device"})
    if (arguments.contains(key) && arguments.at(key).is_object()) return arguments.at(key);
  return arguments;
}

void tessaraDeviceBaseViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  dicDevice_ = deviceArgument(arguments);
  // Keys left out keep the page's earlier values. deviceDidChange comes last, so a subclass sees
  // the new device, locality and connection type together.
  if (arguments.is_object() && arguments.contains("isLocalDevice"))
    setIsLocalDevice(platform::boolValue(arguments.at("isLocalDevice")));
  if (arguments.is_object() && arguments.contains("connectType"))
    connectType_ = platform::intValue(arguments.at("connectType"));
  deviceDidChange();
}
