#include "tessaraAVPlayerViewController.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"

using platform::Value;
using namespace platform::ui;

tessaraAVPlayerViewController::tessaraAVPlayerViewController(std::string contentURL, Value infoDict) {
  setPageArguments(Value{{"videoURL", std::move(contentURL)}, {"infoDict", std::move(infoDict)}});
}

void tessaraAVPlayerViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  setClip(platform::stringValue(arguments_, "videoURL"), arguments_.value("infoDict", Value::object()));
}

void tessaraAVPlayerViewController::viewDidLoad() {
  SDClipPlayerPage::viewDidLoad();
  // The page covers the whole screen with no bar of its own: its Done (top left, above the picture)
  // is the way back to the list, while loading, playing or after a failure.
  auto done = std::make_shared<Button>(Rect{8, 22, 72, 44});
  done->setTitle(platform::localizedString("UI_BTN_DONE"));
  done->setTitleColor(Color::white());
  done->setBackgroundColor(Color::rgba(0.2, 0.2, 0.2, 0.6));
  done->setTestId("playerDone");
  std::weak_ptr<ViewController> weak = weak_from_this();
  done->addTarget(
      this,
      [weak](Control&) {
        if (auto self = weak.lock(); self && self->presentingViewController())
          self->dismissViewControllerAnimated(true);
      },
      TouchUpInside);
  view()->addSubview(done);
  doneButton_ = done;
  sendClipRequest();
}
