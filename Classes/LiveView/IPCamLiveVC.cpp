#include "IPCamLiveVC.h"

#include "Classes/Core/AppGlobals.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

void IPCamLiveVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  takeDevice(arguments_.value("InfoDict", Value::object()));
  mode_ = static_cast<uint64_t>(platform::intValue(arguments_.value("Mode", Value(1))));
  startStreamFlag_ = platform::boolValue(arguments_.value("StartStreamFlag", Value(true)));
  initRelayTime_ = platform::intValue(arguments_.value("InitRelayTime", Value(0)));
  leftRelayTime_ = platform::intValue(arguments_.value("LeftRelayTime", Value(initRelayTime_)));
  if (mode_ == kModeRecorderChannel) {
    const int64_t channel = platform::intValue(device_.value("nvrCamIndex", Value(0)));
    setCamera(3, platform::stringValue(device_, "korvono"), Value{{"Camera-ID", channel}});
  }
}

void IPCamLiveVC::viewWillAppear(bool) {
  std::string title = platform::stringValue(device_, "model");
  if (title.empty()) title = deviceKey();
  currentDeviceTitle = title;
  // Back from another page of the bar, the camera's event road is already set up: the bar comes
  // back enabled instead of waiting for a first answer that was heard long ago.
  askForPageBar(mode_ == kModeRecorderChannel || heardCamera());
}

void IPCamLiveVC::onFirstCameraAnswer() {
  if (mode_ == kModePage) askForPageBar(true);
}

void IPCamLiveVC::askForPageBar(bool enable) {
  auto list = pageCTL_.lock();
  if (!list) return;
  if (mode_ == kModeRecorderChannel)
    list->setSegmentEnable(true, 8, *this);
  else if (mode_ == kModePage)
    list->setSegmentEnable(enable, 0, *this);
}
