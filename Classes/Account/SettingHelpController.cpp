/*
 * Runs two kinds of help page. SettingHelpController finds the web view in its layout, becomes its
 * delegate and loads the hub's help address whenever the page is about to appear, while the
 * delegate calls switch the activity indicator. SettingHelpDetailController works from localized
 * texts and named images: its type picks a single paragraph or a scrolling list, and both size
 * their labels through changeUILabelFrame.
 */
#include "SettingHelpController.h"

#include <algorithm>

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/TransparentUIToolBar.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

const char* const kSettingHelpLayoutName = "SettingHelpController";

}  // namespace

std::shared_ptr<SettingHelpController> SettingHelpController::initWithNibName() {
  // Comes before construction, because the constructor already asks Layouts for the name that fits
  // the idiom.
  registerLayouts();
  return std::make_shared<SettingHelpController>();
}

SettingHelpController::SettingHelpController() : ViewController(Layouts::nameForIdiom(kSettingHelpLayoutName)) {}

void SettingHelpController::registerLayouts() {
  // Registers the plain name and the one ending in "_iPad" with the same builder. Names already
  // present are skipped, so repeated calls do no harm and an earlier registration is kept.
  for (std::string name : {std::string(kSettingHelpLayoutName), std::string(kSettingHelpLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return account::webPageView("help-web"); });
}

void SettingHelpController::loadView() {
  auto v = Layouts::load(nibName(), this);
  // Covers a page constructed without initWithNibName, whose layout may not be registered.
  if (!v) v = account::webPageView("help-web");
  setView(v);
  // Searches direct subviews only, and the last web view found wins. With none, helpView_ stays
  // null, which is why the other methods test it.
  for (const auto& sub : v->subviews())
    if (auto w = std::dynamic_pointer_cast<WebView>(sub)) helpView_ = w;
}

void SettingHelpController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingHelpController>(shared_from_this());
  std::weak_ptr<SettingHelpController> weak = self;
  setTitle(platform::localizedString("SETTING_HELP"));
  if (helpView_) helpView_->setDelegate(std::weak_ptr<WebViewDelegate>(self));
  // Phones get a back button that leaves the page; tablets hide theirs and get buttons that move
  // through the web view's history instead.
  if (!isPad()) {
    navigationItem().setLeftBarButtonItem(
        UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
          if (auto s = weak.lock()) s->onClickBackButton();
        }));
    return;
  }
  navigationItem().setHidesBackButton(true);
  navigationItem().setRightBarButtonItem(account::webHistoryBar(
      this, "help-back", "help-forward",
      [weak] {
        if (auto s = weak.lock()) s->GoBack();
      },
      [weak] {
        if (auto s = weak.lock()) s->GoForward();
      }));
}

// Runs each time the page is about to appear, so returning to it loads the help address again with
// a new indicator.
void SettingHelpController::viewWillAppear(bool) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !helpView_) return;
  // Only a table with a help page shows one (and an indicator for it).
  const auto url = hub->getURLByType(1, std::nullopt);
  if (!url) return;
  const Size screen = Application::shared().screenBounds().size;
  double longSide = screen.height;
  // In landscape the larger side is taken, whichever way the screen reports its bounds.
  if (isLandscape(Application::shared().statusBarOrientation())) longSide = std::max(screen.width, screen.height);
  // The indicator of an earlier appearance would otherwise remain on the web view under the new
  // one.
  if (activity_) activity_->removeFromSuperview();
  activity_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
  // On a 320 by 568 upright screen this is the middle: 148 leaves equal margins beside 24 points,
  // and (568 - 64) / 2 - 12 puts the top at 240.
  activity_->setFrame({148, (longSide - 64) / 2 - 12, 24, 24});
  activity_->setHidesWhenStopped(true);
  activity_->setTestId("help-activity");
  helpView_->addSubview(activity_);
  // Loading comes last so that the indicator is in place when webViewDidStartLoad wants to start
  // it.
  helpView_->loadRequest(*url);
}

unsigned SettingHelpController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool SettingHelpController::shouldAutorotate() const {
  return isPad();
}

void SettingHelpController::GoBack() {
  if (helpView_ && helpView_->canGoBack()) helpView_->goBack();
}

void SettingHelpController::GoForward() {
  if (helpView_ && helpView_->canGoForward()) helpView_->goForward();
}

void SettingHelpController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SettingHelpController::webViewDidStartLoad(WebView&) {
  if (activity_) activity_->startAnimating();
}

void SettingHelpController::webViewDidFinishLoad(WebView&) {
  if (activity_) activity_->stopAnimating();
}

void SettingHelpController::webViewDidFailLoad(WebView&, int64_t) {
  // A failed load must stop the indicator too, or it would go on spinning; stopping also hides it,
  // as hidesWhenStopped is set.
  if (activity_) activity_->stopAnimating();
}

std::shared_ptr<SettingHelpDetailController> SettingHelpDetailController::initWithFrame(Rect frame, int64_t type) {
  return std::make_shared<SettingHelpDetailController>(frame, type);
}

void SettingHelpDetailController::loadView() {
  auto v = std::make_shared<View>(myFrame_);
  v->setBackgroundColor(Color::white());
  setView(v);
}

void SettingHelpDetailController::changeUILabelFrame(Label& label, const std::string& text, const Font& font) {
  label.setFont(font);
  label.setNumberOfLines(0);
  label.setLineBreakMode(LineBreakMode::WordWrap);
  // Measured with the text wrapped at 270 points, then capped: a text measuring 250 by 340 gets a
  // label of 250 by 200.
  Size size = font.sizeOfText(text, 270);
  size.width = std::min(size.width, 270.0);
  size.height = std::min(size.height, 200.0);
  // Only the origin of the old frame is kept, so callers may create the label with an empty size.
  const Rect f = label.frame();
  label.setFrame({f.origin.x, f.origin.y, size.width, size.height});
  label.setText(text);
}

void SettingHelpDetailController::viewDidLoad() {
  // A type other than 1 or 2 adds no content and leaves a white page with its back button.
  if (initType_ == 2)
    buildSymbols();
  else if (initType_ == 1)
    buildParagraph();
  std::weak_ptr<SettingHelpDetailController> weak =
      std::static_pointer_cast<SettingHelpDetailController>(shared_from_this());
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
}

unsigned SettingHelpDetailController::supportedInterfaceOrientations() const {
  return MaskPortrait;
}

void SettingHelpDetailController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SettingHelpDetailController::buildParagraph() {
  setTitle(platform::localizedString("HelpSection1"));
  auto line0 = std::make_shared<Label>(Rect{25, 35, 0, 0});
  changeUILabelFrame(*line0, platform::localizedString("HelpContent1"), Font::systemFont(15));
  line0->setTestId("help-line0");
  view()->addSubview(line0);
}

void SettingHelpDetailController::buildSymbols() {
  setTitle(platform::localizedString("HelpSection2"));
  // The scroll view is kept in a member, while the paragraph page goes straight onto the view and
  // leaves scrollView_ null.
  scrollView_ = std::make_shared<ScrollView>(Rect{0, 0, 320, 416});
  scrollView_->setBackgroundColor(Color::white());
  scrollView_->setShowsVerticalScrollIndicator(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setTestId("help-scroll");
  view()->addSubview(scrollView_);
  enum class Kind { Title, Text, Image };
  struct Item {
    Kind kind;
    const char* name;
    Size size;
  };
  // The order here is the order on the page. Only pictures use the size; for titles and texts the
  // name is a localization key, for pictures the image name, and in each case also the test id.
  static const Item items[] = {
      {Kind::Title, "HelpTitle2_1", {}},
      {Kind::Text, "HelpContent2_1", {}},
      {Kind::Title, "HelpTitle2_2", {}},
      {Kind::Text, "HelpContent2_2", {}},
      {Kind::Image, "a_livew_snapshot_icon", {78, 78}},
      {Kind::Text, "HelpContent2_3", {}},
      {Kind::Image, "a_l_imfo", {59, 58}},
      {Kind::Text, "HelpContent2_4", {}},
      {Kind::Image, "a_l_sound_r", {59, 58}},
      {Kind::Text, "HelpContent2_5", {}},
      {Kind::Image, "a_l_sound", {59, 58}},
      {Kind::Text, "HelpContent2_6", {}},
      {Kind::Image, "DeviceList-StateOn", {13, 13}},
      {Kind::Text, "HelpContent2_7", {}},
      {Kind::Image, "DeviceList-StateOff", {13, 13}},
      {Kind::Text, "HelpContent2_8", {}},
      {Kind::Image, "a_d_no_icon", {73, 73}},
      {Kind::Text, "HelpContent2_9", {}},
  };
  // The top of the next item. A title 24 points high at 35 puts its text at 35 + 24 + 5 = 64; if
  // that text is 40 high, the next item starts at 64 + 40 + 25 = 129.
  double y = 35;
  for (const auto& item : items) {
    if (item.kind == Kind::Image) {
      auto image = std::make_shared<ImageView>(Rect{25, y, item.size.width, item.size.height});
      image->setImage(Image::named(item.name));
      image->setTestId(item.name);
      scrollView_->addSubview(image);
      y += item.size.height + 5;
      continue;
    }
    auto label = std::make_shared<Label>(Rect{25, y, 0, 0});
    const bool title = item.kind == Kind::Title;
    changeUILabelFrame(*label, platform::localizedString(item.name),
                       title ? Font::boldSystemFont(20) : Font::systemFont(15));
    label->setTestId(item.name);
    scrollView_->addSubview(label);
    // The height is known only after changeUILabelFrame has sized the label, so this must follow
    // it. The gap is small after a title, to hold it to its text, and wide after a text.
    y += label->frame().height() + (title ? 5 : 25);
  }
  // A blank label marking the end of the list; its bottom edge plus 30 points gives the scrollable
  // height.
  auto end = std::make_shared<Label>(Rect{25, y, 25, 25});
  changeUILabelFrame(*end, "    ", Font::systemFont(15));
  end->setTestId("help-end");
  scrollView_->addSubview(end);
  // The content is 270 wide in a view of 320, so the page scrolls only up and down.
  scrollView_->setContentSize({270, end->frame().origin.y + end->frame().height() + 30});
}
