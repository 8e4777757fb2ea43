/*
 * Keeps titles, colours and pictures by control state and shows the ones that fit the current
 * state. Changes to the title, its colour, the picture or the state go through refresh(), which
 * looks up the current values, makes the label and image view when first needed, and lays them out
 * at once. Background pictures skip that path: they only ask for a redraw, and draw() looks them
 * up and paints them over the whole bounds.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Canvas.h"

namespace platform::ui {

namespace {

// As on the platform, a disabled button without pictures of its own for that state draws its
// normal ones dimmed, so a person can tell it will not answer a tap.
constexpr double kDisabledPictureAlpha = 0.4;

bool dimsPicture(unsigned state, const std::map<unsigned, ImagePtr>& pictures) {
  if (!(state & StateDisabled)) return false;
  // A picture given for the disabled state is drawn as it is.
  return !pictures.count(state) && !pictures.count(StateDisabled);
}

}  // namespace

Button::Button(Rect frame, ButtonType type) : Control(frame), type_(type) {
  titleColors_[StateNormal] = type == ButtonType::Custom ? Color::white() : Color::systemBlue();
  titleColors_[StateDisabled] = type == ButtonType::Custom ? Color::white(1, 0.5) : Color::lightGray();
}

// Tries the exact state, then its flags one by one, then normal, then the fallback. For
// disabled-and-selected with entries for selected and normal only, the selected entry wins.
template <class T>
T Button::lookup(const std::map<unsigned, T>& m, unsigned state, T fallback) {
  if (auto it = m.find(state); it != m.end()) return it->second;
  // Highlighted-and-selected, disabled-and-selected fall back on the single flags first.
  for (unsigned bit : {unsigned(StateHighlighted), unsigned(StateDisabled), unsigned(StateSelected)})
    if (state & bit)
      if (auto it = m.find(bit); it != m.end()) return it->second;
  if (auto it = m.find(StateNormal); it != m.end()) return it->second;
  return fallback;
}

void Button::setTitle(const std::string& title, unsigned state) {
  titles_[state] = title;
  refresh();
}

// Same search as lookup(), but nullopt tells a title that was never set from one set to empty
// text.
std::optional<std::string> Button::titleForState(unsigned state) const {
  if (auto it = titles_.find(state); it != titles_.end()) return it->second;
  for (unsigned bit : {unsigned(StateHighlighted), unsigned(StateDisabled), unsigned(StateSelected)})
    if (state & bit)
      if (auto it = titles_.find(bit); it != titles_.end()) return it->second;
  if (auto it = titles_.find(StateNormal); it != titles_.end()) return it->second;
  return std::nullopt;
}

void Button::setTitleColor(Color c, unsigned state) {
  titleColors_[state] = c;
  refresh();
}
Color Button::titleColorForState(unsigned state) const {
  return lookup(titleColors_, state, Color::white());
}
void Button::setTitleShadowColor(Color c, unsigned state) {
  shadowColors_[state] = c;
}
void Button::setImage(ImagePtr img, unsigned state) {
  images_[state] = std::move(img);
  refresh();
}
ImagePtr Button::imageForState(unsigned state) const {
  return lookup<ImagePtr>(images_, state, nullptr);
}
void Button::setBackgroundImage(ImagePtr img, unsigned state) {
  backgrounds_[state] = std::move(img);
  setNeedsDisplay();
}
ImagePtr Button::backgroundImageForState(unsigned state) const {
  return lookup<ImagePtr>(backgrounds_, state, nullptr);
}

// Made on first use. titleLabel_ is assigned before refresh() runs, since refresh() calls back
// here while it is null and would otherwise recurse without end.
const std::shared_ptr<Label>& Button::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(type_ == ButtonType::Custom ? Font::systemFont(15) : Font::systemFont(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
    refresh();
  }
  return titleLabel_;
}

const std::shared_ptr<ImageView>& Button::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ImageView>();
    insertSubview(imageView_, 0);
    refresh();
  }
  return imageView_;
}

// The base class changes the state first, because refresh() reads state() to choose what to show.
void Button::setEnabled(bool e) {
  Control::setEnabled(e);
  refresh();
}
void Button::setSelected(bool s) {
  Control::setSelected(s);
  refresh();
}
void Button::setHighlighted(bool h) {
  Control::setHighlighted(h);
  refresh();
}

void Button::refresh() {
  auto title = titleForState(state());
  if (title && !titleLabel_) titleLabel();
  if (titleLabel_) {
    titleLabel_->setText(title.value_or(""));
    titleLabel_->setTextColor(titleColorForState(state()));
  }
  auto img = imageForState(state());
  if (img && !imageView_) imageView();
  if (imageView_) {
    imageView_->setImage(img);
    // Only the dimming's own alpha is undone, never one the owner set on the image view.
    if (dimsPicture(state(), images_))
      imageView_->setAlpha(kDisabledPictureAlpha);
    else if (imageView_->alpha() == kDisabledPictureAlpha)
      imageView_->setAlpha(1);
  }
  setNeedsDisplay();
  setNeedsLayout();
  // Run directly, so the label and picture frames are right as soon as the setter returns.
  layoutSubviews();
}

// The picture keeps its own size, the title gets at most the width that is left, and the pair is
// centred as one. In a button 100 wide without insets, a picture of 20 and a title of 50 start at
// 15 and 35; a title of 120 is cut to 80 and starts at 20. Picture and title insets only shift, by
// left minus right and top minus bottom.
void Button::layoutSubviews() {
  Rect content{contentInsets_.left, contentInsets_.top, bounds().width() - contentInsets_.left - contentInsets_.right,
               bounds().height() - contentInsets_.top - contentInsets_.bottom};
  Size imgSize = imageView_ && imageView_->image() ? imageView_->image()->size() : Size{};
  double titleW = titleLabel_
                      ? std::min(titleLabel_->textSizeWithin(1e9).width, std::max(0.0, content.width() - imgSize.width))
                      : 0;
  double titleH = titleLabel_ ? titleLabel_->font().lineHeight() : 0;
  double total = imgSize.width + titleW;
  double x = content.x() + (content.width() - total) / 2;
  if (imageView_)
    imageView_->setFrame(
        {x + imageInsets_.left - imageInsets_.right,
         content.y() + (content.height() - imgSize.height) / 2 + imageInsets_.top - imageInsets_.bottom, imgSize.width,
         imgSize.height});
  if (titleLabel_)
    titleLabel_->setFrame({x + imgSize.width + titleInsets_.left - titleInsets_.right,
                           content.y() + (content.height() - titleH) / 2 + titleInsets_.top - titleInsets_.bottom,
                           std::max(0.0, titleW), titleH});
}

// Measured for the normal state, so the size does not change with a tap or when disabled; the
// argument is ignored. Picture and title add up in width and the taller gives the height, while a
// background picture counts for height only.
Size Button::sizeThatFits(Size) const {
  double w = contentInsets_.left + contentInsets_.right, h = 0;
  if (auto t = titleForState(StateNormal); t && titleLabel_) {
    w += titleLabel_->font().widthOfText(*t);
    h = titleLabel_->font().lineHeight();
  }
  if (auto img = imageForState(StateNormal)) {
    w += img->size().width;
    h = std::max(h, img->size().height);
  }
  if (auto bg = backgroundImageForState(StateNormal)) h = std::max(h, bg->size().height);
  return {w, h + contentInsets_.top + contentInsets_.bottom};
}

void Button::draw(Canvas& c) {
  if (auto bg = currentBackgroundImage()) {
    const Rect whole{0, 0, bounds().width(), bounds().height()};
    if (dimsPicture(state(), backgrounds_)) {
      cairo_t* cr = c.cairo();
      // The picture goes into an off-screen group, which is then painted once at the reduced
      // alpha. Push and pop have to stay paired, or later drawing would land in the group.
      cairo_push_group(cr);
      c.drawImage(*bg, whole);
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, kDisabledPictureAlpha);
    } else {
      c.drawImage(*bg, whole);
    }
  }
  if (type_ == ButtonType::RoundedRect)
    c.strokeRoundedRect({0, 0, bounds().width(), bounds().height()}, 6, Color::lightGray(), 1);
}

std::string Button::describe() const {
  std::string d = "title=\"" + titleForState(state()).value_or("") + "\"";
  return d + Control::describe();
}

}  // namespace platform::ui
