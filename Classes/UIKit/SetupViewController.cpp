/*
 * Stacks a picture, centred text lines and buttons from top to bottom, computing the frames by
 * hand. loadView makes the picture and the buttons once, while layoutContent makes the text labels
 * anew on each pass. The setters only store their value until the view is loaded, then lay the
 * page out again, as does viewWillLayoutSubviews.
 */
#include "SetupViewController.h"

#include <algorithm>

#include "platform/ui/Application.h"

using namespace platform::ui;

SetupViewController::SetupViewController(std::optional<std::string> model, std::optional<std::string> hwVer,
                                         std::vector<std::string> buttonTitles)
    : model_(std::move(model)), hwVer_(std::move(hwVer)), buttonTitles_(std::move(buttonTitles)) {}

void SetupViewController::setImageName(std::string name) {
  imageName_ = std::move(name);
  if (isViewLoaded()) layoutContent();
}

void SetupViewController::setArDescription(std::vector<std::string> lines) {
  arDescription_ = std::move(lines);
  if (isViewLoaded()) layoutContent();
}

void SetupViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setTestId("setup-image");
  v->addSubview(imageView_);
  for (size_t i = 0; i < buttonTitles_.size(); ++i) {
    auto button = std::make_shared<Button>(Rect{}, ButtonType::RoundedRect);
    button->setTitle(buttonTitles_[i]);
    button->setTag(static_cast<int64_t>(i));
    // The page owns the button and the button's handler refers back to the page, so the handler
    // holds it weakly; a strong reference would keep both alive. The captured i is the title's
    // index, which is what onButtonClicked receives.
    std::weak_ptr<ViewController> weak = weak_from_this();
    button->addTarget(
        this,
        [weak, i](Control&) {
          if (auto s = std::static_pointer_cast<SetupViewController>(weak.lock())) s->onButtonClicked(i);
        },
        TouchUpInside);
    buttons_.push_back(button);
    v->addSubview(button);
  }
  // The view has to be set before the first layout, because layoutContent reads its width through
  // view().
  setView(v);
  layoutContent();
}

void SetupViewController::viewWillLayoutSubviews() {
  layoutContent();
}

// The picture centred at the top at its own size (at most the page's width less margins), the lines
// under it, each as tall as its wrapped text, then the buttons.
void SetupViewController::layoutContent() {
  auto v = view();
  if (!v || !imageView_) return;
  const double width = v->bounds().width();
  const double margin = isPad() ? 60 : 20;
  const double textWidth = std::max(0.0, width - 2 * margin);
  auto image = imageName_.empty() ? nullptr : Image::named(imageName_);
  imageView_->setImage(image);
  Size is = image ? image->size() : Size{0, 0};
  // Only a picture wider than the text column is scaled, and its height shrinks by the same ratio.
  // With a page width of 320 and margins of 20 the column is 280, so a 560 by 400 picture becomes
  // 280 by 200; smaller pictures are not enlarged.
  if (is.width > textWidth && is.width > 0) is = Size{textWidth, is.height * textWidth / is.width};
  double y = isPad() ? 40 : 20;
  imageView_->setFrame(Rect{(width - is.width) / 2, y, is.width, is.height});
  y += is.height + 20;
  // The old labels leave the view before the list is cleared; otherwise each pass would leave
  // another set of lines under the new one.
  for (auto& l : labels_) l->removeFromSuperview();
  labels_.clear();
  for (const auto& line : arDescription_) {
    auto label = std::make_shared<Label>();
    label->setText(line);
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setFont(Font::systemFont(isPad() ? 18 : 15));
    label->setTextColor(Color::darkGray());
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    label->setTestId("setup-description");
    // The height of 10000 is just a generous limit for measuring: the width is fixed, so the text
    // wraps and the label gets the height it needs.
    const double h = label->sizeThatFits(Size{textWidth, 10000}).height;
    label->setFrame(Rect{margin, y, textWidth, h});
    y += h + 10;
    labels_.push_back(label);
    v->addSubview(label);
  }
  y += 10;
  // Each button is 44 high with a gap of 10, hence the step of 54.
  for (auto& button : buttons_) {
    button->setFrame(Rect{margin, y, textWidth, 44});
    y += 54;
  }
}
