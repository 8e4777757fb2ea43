/*
 * Builds the preset panel from a dictionary of names and positions, and lays it out again when its
 * frame or orientation changes. initWithFrame fills and sorts the positions once, then
 * layout(true) creates one cell per entry; later layouts only move those cells, so presets_ and
 * cells_ share their indexes for the panel's whole life. A tap travels from a cell through its
 * weak delegate to the panel, which passes the name to the page and then moves the tick.
 * setCurrentPos moves the same tick from a position instead of a name.
 */
#include "PresetListView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GestureRecognizer.h"

using namespace platform::ui;
using platform::Value;

namespace {

const Color kPanelBlue = Color::rgba(0, 0.69, 0.816, 1);
const Color kLineColor = Color::rgba(158 / 255.0, 222 / 255.0, 233 / 255.0, 1);

// A stored position: an object with numeric "x" and "y".
std::optional<Point> pointOf(const Value& v) {
  // The members are looked up only on an object, and both iterators are compared with end before
  // they are read, so a malformed entry yields nullopt and initWithFrame drops it.
  if (!v.is_object()) return std::nullopt;
  const auto x = v.find("x"), y = v.find("y");
  if (x == v.end() || y == v.end() || !x->is_number() || !y->is_number()) return std::nullopt;
  return Point{x->get<double>(), y->get<double>()};
}

// The larger side is the same however the screen is turned; layoutTitle compares the panel's width
// with it.
double screenLongSide() {
  const Size s = Application::shared().screenSize();
  return std::max(s.width, s.height);
}

}  // namespace

// ---- cell ----

std::shared_ptr<PresetListViewCell> PresetListViewCell::initWithFrame(Rect frame,
                                                                      const std::optional<std::string>& title,
                                                                      bool bottom,
                                                                      std::weak_ptr<PresetListViewCellDelegate> d) {
  auto c = std::make_shared<PresetListViewCell>(frame);
  c->title_ = title;
  c->bottom_ = bottom;
  c->delegate_ = std::move(d);
  c->setBackgroundColor(Color::clear());
  // Tick, name and tap exist only with a title, so tick_ and nameLabel_ stay null in a filler and
  // the other methods test them first. The tap handler can read nameLabel_ untested, because it is
  // attached only here.
  if (title) {
    const double w = frame.width(), h = frame.height();
    c->tick_ = make<ImageView>(Rect{15, (h - 12) / 2, 15, 12});
    c->tick_->setImage(Image::named("liveview_tick_icon"));
    c->addSubview(c->tick_);
    // In a row 320 wide and 44 high the name takes x 45, y 11, width 256 and height 22, and the
    // tick sits at y 16.
    c->nameLabel_ = make<Label>(Rect{45, h / 4, w / 5 * 4, h / 2});
    c->nameLabel_->setBackgroundColor(Color::clear());
    c->nameLabel_->setTextColor(Color::white());
    c->nameLabel_->setTextAlignment(TextAlignment::Left);
    c->nameLabel_->setLineBreakMode(LineBreakMode::TruncateTail);
    c->nameLabel_->setText(*title);
    c->nameLabel_->setTestId("presetName");
    c->nameLabel_->setUserInteractionEnabled(true);
    c->addSubview(c->nameLabel_);
    c->setTestId("preset:" + *title);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->setNumberOfTouchesRequired(1);
    tap->setNumberOfTapsRequired(1);
    // The handler belongs to a recognizer attached to this very cell, so a strong capture could
    // keep the cell alive through itself.
    std::weak_ptr<PresetListViewCell> weak = c;
    tap->addTarget(c.get(), [weak](GestureRecognizer&) {
      auto self = weak.lock();
      if (!self) return;
      if (auto d = self->delegate_.lock()) d->didPresetClicked(self->nameLabel_->text());
    });
    c->addGestureRecognizer(tap);
  }
  return c;
}

// Repeats the geometry of initWithFrame, so the two must change together. The redraw is needed
// even at an unchanged size, because the start of the bottom line depends on the new bottom flag.
void PresetListViewCell::setFrame(Rect frame, bool bottom) {
  bottom_ = bottom;
  View::setFrame(frame);
  const double w = frame.width(), h = frame.height();
  if (tick_) tick_->setFrame({15, (h - 12) / 2, 15, 12});
  if (nameLabel_) nameLabel_->setFrame({45, h / 4, w / 5 * 4, h / 2});
  setNeedsDisplay();
}

void PresetListViewCell::setPresetSelected(bool selected) {
  if (tick_) tick_->setHidden(!selected);
}

void PresetListViewCell::draw(Canvas& c) {
  View::draw(c);
  const double w = bounds().width(), h = bounds().height();
  // In a cell 320 wide the line runs 275 points from x 45, or the full 320 when bottom_ is set.
  // The max keeps the width from going negative in a cell narrower than 45.
  c.fillRect({lineStartX(), h - 1, std::max(0.0, w - lineStartX()), 1}, kLineColor);
}

// ---- panel ----

size_t PresetListView::fillerCount(size_t presets) {
  // The grid holds at least six cells, three columns of two; beyond that only an odd count is
  // evened out. 4 presets get 2 fillers, 7 get 1 and 8 get none.
  if (presets == 6) return 0;
  if (presets < 6) return 6 - presets;
  return presets % 2;
}

std::shared_ptr<PresetListView> PresetListView::initWithFrame(Rect frame, const Value& dictionary, bool portrait,
                                                              std::weak_ptr<FeatureMenuViewDelegate> delegate) {
  auto v = std::make_shared<PresetListView>(frame, portrait, std::move(delegate));
  if (dictionary.is_object())
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
      if (auto p = pointOf(it.value())) v->presets_.emplace_back(it.key(), *p);
  // Plain byte order: capitals before small letters.
  std::sort(v->presets_.begin(), v->presets_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  v->setTestId("presetListView");
  // Called here and not in the constructor because layout uses shared_from_this, which needs a
  // shared_ptr that already owns the panel. The presets must be sorted by now, since the cells
  // take over their order.
  v->layout(true);
  return v;
}

// Makes the title anew on each layout, since its height, arrow image and arrow position depend on
// the orientation. The old label leaves the panel first, together with its arrow, line and
// recognizers, so titles do not pile up.
void PresetListView::layoutTitle() {
  const double W = _fWidth, H = _fHeight;
  // Only a landscape panel as wide as the screen's long side lets the picture through: on a 667 by
  // 375 screen a width of 667 gives 0.8, a width of 300 gives 1.
  const double alpha = (!_portrait && W == screenLongSide()) ? 0.8 : 1.0;
  setBackgroundColor(Color::rgba(0, 0.69, 0.816, alpha));
  if (_titleLabel) _titleLabel->removeFromSuperview();
  _titleLabel = make<Label>(Rect{0, 0, W, _portrait ? 29.0 : 33.0});
  _titleLabel->setBackgroundColor(Color::clear());
  _titleLabel->setTextColor(Color::white());
  _titleLabel->setUserInteractionEnabled(true);
  _titleLabel->setTestId("featureMenuTitle");
  std::weak_ptr<PresetListView> weak = std::static_pointer_cast<PresetListView>(shared_from_this());
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->setNumberOfTouchesRequired(1);
  tap->setNumberOfTapsRequired(1);
  tap->addTarget(this, [weak](GestureRecognizer&) {
    if (auto self = weak.lock()) self->retractFeatureMenuView();
  });
  _titleLabel->addGestureRecognizer(tap);
  auto swipe = std::make_shared<SwipeGestureRecognizer>();
  swipe->setDirection(SwipeDown);
  swipe->addTarget(this, [weak](GestureRecognizer&) {
    if (auto self = weak.lock()) self->retractFeatureMenuView();
  });
  _titleLabel->addGestureRecognizer(swipe);
  _downArrowImg =
      _portrait ? make<ImageView>(Rect{W / 2 - 10.5, 9, 21, 12}) : make<ImageView>(Rect{W / 2 - 10.5, 13, 14, 8});
  _downArrowImg->setImage(Image::named(_portrait ? "liveview_down_arrow_icon" : "liveview_down_arrow_icon_landscape"));
  _titleLabel->addSubview(_downArrowImg);
  auto line = make<View>(Rect{0, 28, W, 1});
  line->setBackgroundColor(Color::white());
  line->setAlpha(0.3);
  _titleLabel->addSubview(line);
  addSubview(_titleLabel);
  (void)H;
}

// Does the geometry for the first build and for each later resize. With initial false it relies on
// cells_ already holding one cell per preset. The title comes first because its height enters the
// landscape cell height.
void PresetListView::layout(bool initial) {
  View::setFrame({_fXPosition, _fYPosition, _fWidth, _fHeight});
  layoutTitle();
  const double W = _fWidth, H = _fHeight;
  // The list starts one point below the title: 29 + 1 in portrait, 33 + 1 in landscape.
  const double S = _portrait ? 30 : 34;
  if (!scroll_) {
    scroll_ = make<ScrollView>(Rect{});
    scroll_->setBounces(false);
    scroll_->setClipsToBounds(true);
    scroll_->setScrollEnabled(true);
    scroll_->setUserInteractionEnabled(true);
    scroll_->setTestId("presetScroll");
    addSubview(scroll_);
  }
  scroll_->setFrame({0, S, W, H - S});
  const size_t count = presets_.size();
  const double titleH = _titleLabel->frame().height();
  // In landscape half the index gives the column and its remainder the row; a column is W / 2.5
  // wide, so two and a half are in view. With W 500, index 3 falls in column 1, lower row, at x
  // 200.
  auto cellFrame = [&](size_t i) -> Rect {
    if (_portrait) return {0, kRowHeight * static_cast<double>(i), W, kRowHeight};
    return {std::floor(i / 2.0) * W / 2.5, static_cast<double>(i % 2) * (bounds().height() - S) / 2, W / 2.5,
            (H - titleH) / 2};
  };
  std::weak_ptr<PresetListViewCellDelegate> me = std::static_pointer_cast<PresetListView>(shared_from_this());
  for (size_t i = 0; i < count; ++i) {
    const bool bottom = _portrait && i + 1 >= count;
    if (initial) {
      auto c = PresetListViewCell::initWithFrame(cellFrame(i), presets_[i].first, bottom, me);
      cells_.push_back(c);
      scroll_->addSubview(c);
    } else {
      cells_[i]->setFrame(cellFrame(i), bottom);
    }
  }
  // Fillers hold no state worth keeping and their number changes with the orientation, so they are
  // dropped and made again. Their indexes continue after the last preset: with 5 presets the
  // single filler takes index 5.
  for (auto& f : fillers_) f->removeFromSuperview();
  fillers_.clear();
  const size_t fillers = _portrait ? 0 : fillerCount(count);
  for (size_t k = 0; k < fillers; ++k) {
    auto f = PresetListViewCell::initWithFrame(cellFrame(count + k), std::nullopt, false, me);
    fillers_.push_back(f);
    scroll_->addSubview(f);
  }
  if (!_tipLabel) {
    _tipLabel = make<Label>(Rect{});
    _tipLabel->setBackgroundColor(kPanelBlue);
    _tipLabel->setTextColor(Color::rgba(158 / 255.0, 222 / 255.0, 233 / 255.0, 1));
    _tipLabel->setFont(Font::systemFont(14));
    _tipLabel->setTextAlignment(TextAlignment::Left);
    _tipLabel->setLineBreakMode(LineBreakMode::WordWrap);
    _tipLabel->setNumberOfLines(0);
    _tipLabel->setUserInteractionEnabled(true);
    scroll_->addSubview(_tipLabel);
  }
  double tipH = 0;
  if (_portrait) {
    if (initial) {
      tipH = std::ceil(_tipLabel->textSizeWithin(250).height);
    } else {
      // The height the tip would take, its lines 10 points apart; the label's own text stays.
      Label probe(Rect{0, 0, 250, 0});
      probe.setFont(Font::systemFont(14));
      probe.setNumberOfLines(0);
      probe.setText(platform::localizedString("PT_PRESET_TIP_MESSAGE"));
      const Size need = probe.textSizeWithin(250);
      // The line count is recovered from the measured height: 51 points at a line height of 17 are
      // 3 lines, and two gaps of 10 bring the tip to 71. The minimum of one line keeps the gap
      // term from going negative.
      const double lines = std::max(1.0, std::round(need.height / probe.font().lineHeight()));
      tipH = std::ceil(need.height + (lines - 1) * 10);
    }
    _tipLabel->setFrame({45, kRowHeight * static_cast<double>(count), 250, tipH});
  } else {
    _tipLabel->setFrame({0, 0, 0, 0});
  }
  // Portrait scrolls down past the rows and the tip. Landscape scrolls sideways only, as the
  // content is as high as the scroll view; the fillers make the sum even, so 5 presets and 1
  // filler give exactly 3 columns.
  if (_portrait)
    scroll_->setContentSize({W, kRowHeight * static_cast<double>(count) + tipH});
  else
    scroll_->setContentSize({std::floor((count + fillers) / 2.0) * W / 2.5, H - S});
  setNeedsDisplay();
}

// Takes y, width and height from the frame, while the panel keeps its own x. The fields must be
// stored before layout, which reads its geometry from them.
void PresetListView::setFrame(Rect frame, bool portrait) {
  _fYPosition = static_cast<float>(frame.y());
  _fWidth = static_cast<float>(frame.width());
  _fHeight = static_cast<float>(frame.height());
  _portrait = portrait;
  layout(false);
}

void PresetListView::setCurrentPos(Point p) {
  std::optional<std::string> at;
  // Coordinates must match exactly. If several presets share p, the last in name order is the one
  // ticked; with no match the name stays empty and all ticks are cleared.
  for (const auto& [name, pos] : presets_)
    if (pos.x == p.x && pos.y == p.y) at = name;
  for (const auto& c : cells_) c->setPresetSelected(at && c->title() == at);
}

void PresetListView::didPresetClicked(const std::string& name) {
  // The stored delegate is typed for the feature menu, so the preset calls are reached by a
  // dynamic cast. Without such a page nothing happens and the ticks stay; otherwise the tick moves
  // right after the call, without waiting for a reported position.
  auto d = std::dynamic_pointer_cast<PresetListViewDelegate>(delegate().lock());
  if (!d) return;
  d->didPresetClicked(name);
  for (const auto& c : cells_) c->setPresetSelected(c->title() == name);
}

void PresetListView::retractFeatureMenuView() {
  // Both orientations: the panel slides down by its own height.
  slideAway(bounds().height());
}
