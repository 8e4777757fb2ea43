/*
 * Builds two pages in code and moves the user from one step of the recording service to the next.
 * In both, loadView registers a named layout and loads it with the page as owner, and the layout's
 * builder fills the page's view fields, which later methods test for null. The introduction page
 * asks for a load on each appearance, sends the request from the layout pass and enables its
 * button when the web view reports the end. The availability page fills three text lines and, on
 * OK, presents the tab bar and unwinds the stack beneath it. The recording type must be set before
 * the view loads, because viewDidLoad picks the texts from it.
 */
#include "RecordingIntroductionViewer.h"

#include <mutex>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "DuduvEDILearnMoreViewController.h"
#include "DuduvEDISelectCam.h"
#include "DuduvEDITabBarController.h"
#include "LocalRecordingSelectDevice.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

// Both pages call this from their layout pass, so it runs many times on the same button; it only
// sets properties, so repeating it changes nothing. Colour parts run from 0 to 1: 0.69 is about
// 176 of 255 and 0.816 about 208.
void styleRecordingButton(Button& button, const std::string& title) {
  button.setTitleColor(Color::rgba(0, 0.69, 0.816, 1));
  button.setBackgroundImage(Image::named("setup_button_normal"));
  button.setBackgroundImage(Image::named("setup_button_focus"), StateHighlighted);
  button.setTitle(title);
}

// ---- introduction ----

void RecordingIntroductionViewer::registerLayouts() {
  // Each new page calls this from loadView, and registerRecordingPages calls it too; the flag
  // keeps it to one registration per process.
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("RecordingIntroductionViewer", [](ViewController* owner) -> std::shared_ptr<View> {
      const Rect b = Application::shared().screenBounds();
      auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
      v->setBackgroundColor(Color::white());
      auto web = std::make_shared<WebView>(Rect{0, 0, b.width(), b.height() - kButtonHeight});
      v->addSubview(web);
      auto button = std::make_shared<Button>(Rect{0, b.height() - kButtonHeight, b.width(), kButtonHeight});
      button->titleLabel()->setFont(Font::boldSystemFont(18));
      button->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
      v->addSubview(button);
      auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
      // Centred over the web area, not the whole screen: on a screen 568 high the web view takes
      // 508, so the centre lies at 254.
      spinner->setCenter({b.width() / 2, (b.height() - kButtonHeight) / 2});
      spinner->setHidden(true);
      v->addSubview(spinner);
      // The cast lets the builder serve an owner of another class, which then gets the views
      // without the fields being set.
      if (auto* page = dynamic_cast<RecordingIntroductionViewer*>(owner)) {
        page->IntroduceWebView = web;
        page->SubscribeBtn = button;
        page->indicator = spinner;
      }
      return v;
    });
  });
}

// Type 0 selects the cloud path and every other value the local one; contentURL then turns the
// path into the address to load.
std::string RecordingIntroductionViewer::introductionURL(uint64_t recordingType) {
  return DuduvEDILearnMoreViewController::contentURL(platform::settingString(
      "featurefile", recordingType == 0 ? "cnvr_introduction_path" : "lr_introduction_path",
      recordingType == 0 ? "/Services/Introduction/en/CloudRecording.html"
                         : "/Services/Introduction/en/LocalRecording.html"));
}

void RecordingIntroductionViewer::loadView() {
  registerLayouts();
  setView(Layouts::load("RecordingIntroductionViewer", this));
}

void RecordingIntroductionViewer::viewDidLoad() {
  ViewController::viewDidLoad();
  navigationItem().setTitle(recordingType == 0 ? "Cloud NVR" : "Local Recording");
  auto self = std::static_pointer_cast<RecordingIntroductionViewer>(shared_from_this());
  // The page keeps its buttons alive and the buttons keep these closures, so a strong capture
  // would form a cycle and the page would never be freed.
  std::weak_ptr<RecordingIntroductionViewer> weak = self;
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  // Set before any request goes out, since the first one waits for a layout pass; otherwise the
  // start and finish callbacks could be missed.
  if (IntroduceWebView) IntroduceWebView->setDelegate(std::weak_ptr<WebViewDelegate>(self));
  if (SubscribeBtn) {
    SubscribeBtn->setEnabled(false);
    SubscribeBtn->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->subscribeAction();
        },
        TouchUpInside, "subscribeAction:");
  }
}

// Only marks the load as due and asks for a layout pass, so the request is sent once the web view
// has its size. Coming back from a pushed page loads the document again.
void RecordingIntroductionViewer::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  loadPending_ = true;
  view()->setNeedsLayout();
}

void RecordingIntroductionViewer::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Shown without a layout pass of its own: the document still loads.
  if (loadPending_) viewDidLayoutSubviews();
}

void RecordingIntroductionViewer::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  // Read back from the button, so it stays the same over repeated passes; without a button the web
  // view fills the page. With bounds 320 by 504 and a height of 60, the web view gets 444 and the
  // button starts at 444.
  const double buttonHeight = SubscribeBtn ? SubscribeBtn->frame().height() : 0;
  if (IntroduceWebView) IntroduceWebView->setFrame({0, 0, b.width(), b.height() - buttonHeight});
  if (SubscribeBtn) {
    SubscribeBtn->setFrame({0, b.height() - buttonHeight, b.width(), buttonHeight});
    styleRecordingButton(*SubscribeBtn, localizedString(recordingType == 0 ? "CNVR_BTN_FREE_TRIAL" : "LR_ENABLE"));
  }
  if (indicator) indicator->setCenter({b.width() / 2, (b.height() - buttonHeight) / 2});
  // Every rotation and bar change lays the page out again: the document loads once per appearance.
  if (!loadPending_ || !IntroduceWebView) return;
  // Cleared before the request, so a layout pass caused by loading cannot send a second one, and
  // viewDidAppear finds nothing left to do.
  loadPending_ = false;
  IntroduceWebView->loadRequest(introductionURL(recordingType));
}

void RecordingIntroductionViewer::webViewDidStartLoad(WebView&) {
  if (!indicator) return;
  indicator->setHidden(false);
  indicator->startAnimating();
}

void RecordingIntroductionViewer::webViewDidFinishLoad(WebView&) {
  if (indicator) {
    indicator->stopAnimating();
    indicator->setHidden(true);
  }
  if (SubscribeBtn) SubscribeBtn->setEnabled(true);
}

// Hides the spinner as a finished load does, but leaves the button alone: if no load has finished
// yet it stays disabled, and the next appearance tries again.
void RecordingIntroductionViewer::webViewDidFailLoad(WebView&, int64_t) {
  if (!indicator) return;
  indicator->stopAnimating();
  indicator->setHidden(true);
}

void RecordingIntroductionViewer::subscribeAction() {
  auto nav = navigationController();
  if (!nav) return;
  if (recordingType == 0) {
    nav->pushViewController(DuduvEDISelectCam::initWithListMode(DuduvEDISelectCam::kSubscribe), true);
    return;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  // A missing hub counts as having no cameras, so the user gets the no-support page instead of an
  // empty picker.
  const bool any = hub && !hub->getCameraByRecordingServiceType(2).empty();
  nav->pushViewController(any ? makeLocalRecordingSelectDevice(0) : makeNoSupportDevicePage(), true);
}

void RecordingIntroductionViewer::onClickBackButton() {
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

// ---- availability ----

void RecordingAvailableViewer::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("RecordingAvailableViewer", [](ViewController* owner) -> std::shared_ptr<View> {
      const Rect b = Application::shared().screenBounds();
      const double w = b.width(), margin = isPad() ? 120 : 20;
      auto v = std::make_shared<View>(Rect{0, 0, w, b.height()});
      v->setBackgroundColor(Color::white());
      // Captures by reference, which holds because it is called only while the builder runs. On a
      // phone 320 wide the margin of 20 leaves labels 280 wide; zero lines means the text wraps
      // without a limit.
      auto line = [&](double y, double h, double size, bool bold) {
        auto l = std::make_shared<Label>(Rect{margin, y, w - 2 * margin, h});
        l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
        l->setNumberOfLines(0);
        l->setTextAlignment(TextAlignment::Center);
        l->setAutoresizingMask(FlexibleWidth);
        v->addSubview(l);
        return l;
      };
      auto l1 = line(40, 60, 22, true);
      auto l2 = line(110, 80, 16, false);
      auto l3 = line(200, 200, 15, false);
      auto ok = std::make_shared<Button>(Rect{0, b.height() - 60, w, 60});
      ok->titleLabel()->setFont(Font::boldSystemFont(18));
      ok->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
      v->addSubview(ok);
      if (auto* page = dynamic_cast<RecordingAvailableViewer*>(owner)) {
        page->Available_L1 = l1;
        page->Available_L2 = l2;
        page->Available_L3 = l3;
        page->okBtn = ok;
        // Keeps the built height, 200, before any layout pass can change the label's frame.
        page->line3Height = l3->frame().height();
      }
      return v;
    });
  });
}

void RecordingAvailableViewer::loadView() {
  registerLayouts();
  setView(Layouts::load("RecordingAvailableViewer", this));
}

void RecordingAvailableViewer::viewDidLoad() {
  ViewController::viewDidLoad();
  const bool cloud = recordingType == 0;
  navigationItem().setTitle(localizedString(cloud ? "CNVR_AVAILABLE_NAV_TITLE" : "LOCALRECORDING_AVAILABLE_NAV_TITLE"));
  const char* keys[2][3] = {{"CNVR_AVAILABLE_L1", "CNVR_AVAILABLE_L2", "CNVR_AVAILABLE_L3"},
                            {"LOCALRECORDING_AVAILABLE_L1", "LOCALRECORDING_AVAILABLE_L2",
                             "LOCALRECORDING_AVAILABLE_L3"}};
  // Row 0 holds the cloud texts; any type other than 0 uses row 1.
  const auto* k = keys[cloud ? 0 : 1];
  if (Available_L1) Available_L1->setText(localizedString(k[0]));
  if (Available_L2) Available_L2->setText(localizedString(k[1]));
  if (Available_L3) Available_L3->setText(localizedString(k[2]));
  std::weak_ptr<RecordingAvailableViewer> weak = std::static_pointer_cast<RecordingAvailableViewer>(shared_from_this());
  if (okBtn)
    okBtn->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->okBtnAction();
        },
        TouchUpInside, "okBtnAction:");
}

void RecordingAvailableViewer::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The user can only go on.
  navigationItem().setHidesBackButton(true);
  // Hiding the back button does not remove a custom left item, so that is cleared as well.
  navigationItem().setLeftBarButtonItem(nullptr);
}

void RecordingAvailableViewer::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  if (okBtn) styleRecordingButton(*okBtn, localizedString("UI_BTN_OK"));
  // Taken from the layout's height, so repeated layout passes do not shrink the line again.
  if (Available_L3) {
    const Rect f = Available_L3->frame();
    const bool tall = Application::shared().screenBounds().height() == 568;
    Available_L3->setFrame({f.x(), f.y(), f.width(), tall ? line3Height : line3Height - 90});
  }
}

void RecordingAvailableViewer::okBtnAction() {
  auto nav = navigationController();
  if (!nav) return;
  auto tabs = HubPages::make("DuduvEDITabBarController");
  // The type is handed over before the tab bar is wrapped and presented, so it is in place when
  // its pages are shown.
  if (auto t = std::dynamic_pointer_cast<DuduvEDITabBarController>(tabs)) t->setRecordingType(recordingType);
  auto wrapped = tessaraBaseNavigationController::create(tabs);
  std::weak_ptr<NavigationController> weakNav = nav;
  // The stack is unwound only in the completion, when the tab bar already covers it, so the user
  // does not see the pages go. The weak reference lets the closure do nothing if the navigation
  // controller has gone by then.
  nav->presentViewController(wrapped, true, [weakNav] {
    auto n = weakNav.lock();
    if (!n) return;
    if (isPad()) {
      if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->popViewController(n);
    } else {
      // The subscription pages are gone once the tab bar is closed.
      n->popToRootViewControllerAnimated(false);
    }
  });
}
