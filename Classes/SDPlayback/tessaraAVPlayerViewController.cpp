#include "tessaraAVPlayerViewController.h"

using platform::Value;

tessaraAVPlayerViewController::tessaraAVPlayerViewController(std::string contentURL, Value infoDict) {
  setPageArguments(Value{{"videoURL", std::move(contentURL)}, {"infoDict", std::move(infoDict)}});
}

void tessaraAVPlayerViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  setClip(platform::stringValue(arguments_, "videoURL"), arguments_.value("infoDict", Value::object()));
}

void tessaraAVPlayerViewController::viewDidLoad() {
  SDClipPlayerPage::viewDidLoad();
  sendClipRequest();
}
