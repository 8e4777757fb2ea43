#include "IPCamMultiViewVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

using platform::Value;
using namespace platform::ui;

IPCamMultiViewVC::~IPCamMultiViewVC() {
  platform::cancelPreviousPerformRequests(this);
}

void IPCamMultiViewVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  cameras_ = Value::array();
  tiles_.clear();
  const Value list = arguments_.value("withArray", Value::array());
  if (list.is_array())
    for (const auto& d : list)
      if (platform::stringValue(d, "group") == "CAMERA") {
        cameras_.push_back(d);
        tiles_.push_back(platform::stringValue(d, "korvono"));
      }
  initRelayTime_ = platform::intValue(arguments_.value("InitRelayTime", Value(0)));
  const Value start = arguments_.value("startID", Value());
  if (start.is_string()) {
    startID_ = start.get<std::string>();
    leftRelayTime_ = platform::intValue(arguments_.value("LeftRelayTime", Value(initRelayTime_)));
  } else {
    startID_.clear();
    leftRelayTime_ = initRelayTime_;
  }
  focused_ = startID_;
}

void IPCamMultiViewVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.08, 0.08, 0.1, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto back = std::make_shared<Button>(Rect{12, 24, 90, 32});
  back->setTitle(platform::localizedString("UI_BTN_BACK"));
  back->setTitleColor(Color::white());
  back->setTestId("multi-back");
  std::weak_ptr<ViewController> weak = weak_from_this();
  back->addTarget(
      this,
      [weak](Control&) {
        if (auto page = std::dynamic_pointer_cast<IPCamMultiViewVC>(weak.lock())) page->close();
      },
      TouchUpInside);
  v->addSubview(back);
  // Two by two tiles of the first page.
  const double top = 64, w = b.width() / 2, h = (b.height() - top) / 2;
  for (size_t i = 0; i < cameras_.size() && i < kTilesPerPage; ++i) {
    const Value& d = cameras_[i];
    const std::string number = tiles_[i];
    auto tile = std::make_shared<Button>(Rect{(i % 2) * w + 4, top + (i / 2) * h + 4, w - 8, h - 8});
    tile->setBackgroundColor(number == focused_ ? Color::rgba(0.0, 0.45, 0.55, 1) : Color::rgba(0.2, 0.2, 0.24, 1));
    tile->setTitle(platform::stringValue(d, "name") + "  " + number);
    tile->setTitleColor(Color::white());
    tile->setTestId("multi-tile-" + number);
    tile->addTarget(
        this,
        [weak, number](Control&) {
          if (auto page = std::dynamic_pointer_cast<IPCamMultiViewVC>(weak.lock())) page->focusTile(number);
        },
        TouchUpInside);
    v->addSubview(tile);
  }
  setView(v);
}

void IPCamMultiViewVC::focusTile(const std::string& tessaraNo) {
  focused_ = tessaraNo;
}

void IPCamMultiViewVC::close() {
  if (closed_) return;
  closed_ = true;
  auto keep = shared_from_this();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The tiles' tunnels close a moment later, after their streams have stopped.
  const std::vector<std::string> numbers = tiles_;
  platform::performAfter(std::weak_ptr<const void>(hub), kTunnelCloseDelay, [numbers] {
    if (auto h = TessaraGlobalHandler::sharedInstance())
      for (const auto& n : numbers) h->camClose(2, n, true);
  });
  const std::string handedBack = focused_.empty() ? startID_ : focused_;
  if (auto d = delegate_.lock()) d->onBackFromMultiView(*this, handedBack, handedBack.empty() ? 0 : leftRelayTime_);
  auto root = hub ? hub->mainRootController() : nullptr;
  if (!root || !root->splitViewController()) return;
  std::shared_ptr<ViewController> split = root->splitViewController();
  root->transitionFromViewController(keep, split, kFlipDuration, TransitionFlipFromRight, {},
                                     [keep](bool) { keep->removeFromParentViewController(); });
}
