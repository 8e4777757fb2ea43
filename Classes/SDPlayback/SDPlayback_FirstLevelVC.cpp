#include "SDPlayback_FirstLevelVC.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

using platform::Value;
using namespace platform::ui;

void SDPlayback_FirstLevelVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  device_ = arguments_.value("infoDict", Value::object());
  key_ = platform::stringValue(device_, "korvono");
  type_ = 2;
  if (key_.empty()) {
    key_ = platform::stringValue(device_, "mac");
    type_ = 1;
  }
  setTitle(platform::stringValue(device_, "name"));
}

void SDPlayback_FirstLevelVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto l = std::make_shared<Label>(Rect{16, 80, b.width() - 32, 30});
  l->setText(platform::localizedString("SD_PLAYBACK_TITLE") + "  " + platform::stringValue(device_, "name"));
  l->setFont(Font::boldSystemFont(18));
  l->setTestId("sdplayback-heading");
  l->setAutoresizingMask(FlexibleWidth);
  v->addSubview(l);
  setView(v);
}

void SDPlayback_FirstLevelVC::viewWillAppear(bool) {
  if (auto list = pageCTL_.lock()) list->setSegmentEnable(true, kPageCode, *this);
}

void SDPlayback_FirstLevelVC::backToLiveView() {
  if (auto list = pageCTL_.lock()) list->jumpToPage(0, true, *this);
}
