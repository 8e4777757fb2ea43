#include "RouterNewSettingVC.h"

#include "RouterPageView.h"

using platform::Value;

void RouterNewSettingVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  router_ = arguments_.value("InfoDict", Value::object());
  number_ = platform::stringValue(router_, "korvono");
  setTitle(platform::stringValue(router_, "name"));
}

void RouterNewSettingVC::loadView() {
  setView(makeRouterPageView(router_, "ROUTER_SETTINGS_TITLE"));
}

void RouterNewSettingVC::viewWillAppear(bool) {
  if (auto list = pageCTL_.lock()) list->setSegmentEnable(true, kPageCode, *this);
}
