/*
 * Builds the lullaby panel's controls, keeps the state they show and turns taps into calls on the
 * panel delegate. A container creates the controls without frames, names them by test id and
 * places them by that id at each layout; build loads it, fetches the controls by the same ids and
 * attaches the handlers. setLullabyConfig and setSDCardPlayList later bring in the settings and
 * the two song lists. Handlers change the panel's own state and redraw it, and reach the delegate
 * through a weak pointer. The action button's tag is the record of whether music plays, so several
 * methods read it.
 */
#include "LullabyPanelView.h"

#include <algorithm>
#include <cmath>

#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

// Both tables are indexed by the stored codes (timer_ and loop_) and spliced into image names, so
// their order must follow the codes and their words the image files.
const char* const kTimerWords[] = {"15", "30", "45", "60", "full"};
const char* const kLoopWords[] = {"loop_all", "loop_single", "all_once", "single_once"};

// The panel's controls, laid out for the panel's size whenever it changes: built-in and SD songs
// share one row of playback controls, the volume below and the song-source controls at the edges.
class LullabyContainer : public View {
 public:
  enum class Style { Portrait, Landscape, Pad };
  // From this width a tablet panel has room for its song-source controls beside the playback row.
  static constexpr double kWidePadWidth = 460;
  // The 320 x 200 frame is a starting size; build replaces it with the panel's, and every position
  // below is worked out from bounds().
  LullabyContainer(Style s) : View(Rect{0, 0, 320, 200}), style_(s) {}
  std::string className() const override { return "LullabyPanelContainer"; }
  void layoutSubviews() override {
    View::layoutSubviews();
    const double W = bounds().width(), H = bounds().height();
    // Finds a control among the direct children by test id. An id without a match changes nothing,
    // so a misspelt one leaves its control with the empty frame it was created with.
    auto at = [&](const char* id, Rect r) {
      for (const auto& v : subviews())
        if (v->testId() == id) v->setFrame(r);
    };
    // Keeps the content below the title strip, which build makes 29 points high in portrait and 33
    // in landscape. The song label, 6 points further down, clears either height.
    const double top = style_ == Style::Landscape ? 34 : 30;
    at("lullabySong", {16, top + 6, W - 32, 22});
    // The row is symmetric about the middle. With W = 320 the buttons span 64 to 108, 133 to 187
    // and 212 to 256, leaving 25 points on each side of the action button; the 5-point drop
    // centres the 44-point buttons on the 54-point one.
    const double rowY = top + 30;
    at("lullabyPrevious", {W / 2 - 96, rowY + 5, 44, 44});
    at("lullabyAction", {W / 2 - 27, rowY, 54, 54});
    at("lullabyNext", {W / 2 + 52, rowY + 5, 44, 44});
    // The tablet live page's panel is wide and as low as a landscape one (177 or 165 points): its
    // song-source controls go at the edges of the playback row and the volume right under it, else
    // they would hang below the panel's bottom.
    const bool widePad = style_ == Style::Pad && W >= kWidePadWidth;
    if (style_ == Style::Landscape || widePad) {
      at("lullabyTimer", {16, rowY + 5, 44, 44});
      at("lullabyLoop", {68, rowY + 5, 44, 44});
      at("lullabySongType", {W - 112, rowY + 5, 44, 44});
      at("lullabySongList", {W - 60, rowY + 5, 44, 44});
      // The action button ends at rowY + 54, so both offsets keep the volume clear of it. On a
      // wide tablet panel 165 points high, rowY is 60 and the slider spans 116 to 160. In
      // landscape at 177 points, rowY is 64 and the larger value is 177 - 46 = 131, so it ends at
      // 175.
      at("lullabyVolume", {16, widePad ? rowY + 56 : std::max(rowY + 58, H - 46), W - 32, 44});
    } else {
      at("lullabyVolume", {16, rowY + 60, W - 32, 44});
      // The controls sit near the bottom edge but not above rowY + 106, since the volume ends at
      // rowY + 104. With rowY = 60, a height of 240 gives y = 190.
      const double y = std::max(rowY + 106, H - 50);
      at("lullabyTimer", {16, y, 44, 44});
      at("lullabyLoop", {68, y, 44, 44});
      at("lullabySongType", {W - 112, y, 44, 44});
      at("lullabySongList", {W - 60, y, 44, 44});
    }
  }

 private:
  Style style_;
};

// Creates the controls with empty frames; layoutSubviews gives them their places. The ids set here
// must match those used in layoutSubviews and in LullabyPanelView::build.
std::shared_ptr<View> buildLullabyLayout(LullabyContainer::Style style) {
  auto c = std::make_shared<LullabyContainer>(style);
  c->setBackgroundColor(Color::clear());
  auto label = make<Label>(Rect{});
  label->setTestId("lullabySong");
  label->setTextColor(Color::white());
  label->setFont(Font::boldSystemFont(15));
  label->setTextAlignment(TextAlignment::Center);
  c->addSubview(label);
  for (const char* id : {"lullabyPrevious", "lullabyAction", "lullabyNext", "lullabyTimer", "lullabyLoop",
                         "lullabySongType", "lullabySongList"}) {
    auto b = std::make_shared<Button>(Rect{}, ButtonType::Custom);
    b->setTestId(id);
    c->addSubview(b);
  }
  auto slider = make<Slider>(Rect{});
  slider->setTestId("lullabyVolume");
  // The range is the volume scale itself, so snapVolume can work on the slider's value without
  // converting it.
  slider->setMinimumValue(0);
  slider->setMaximumValue(100);
  slider->setMinimumValueImage(Image::named("liveview_lullaby_control_volume_off"));
  slider->setMaximumValueImage(Image::named("liveview_lullaby_control_volume_on"));
  slider->setMinimumTrackTintColor(Color::white());
  c->addSubview(slider);
  return c;
}

// Looks at direct children only, and gives null both for an unknown id and for a control of
// another type. build uses most of the results unchecked, so an id changed in one place only would
// end in a null dereference.
template <class T>
std::shared_ptr<T> outlet(const View& root, const std::string& id) {
  for (const auto& v : root.subviews())
    if (v->testId() == id) return std::dynamic_pointer_cast<T>(v);
  return nullptr;
}

}  // namespace

// Each panel's build calls this; the has() checks make the calls after the first leave the
// registered layouts alone. The registered functions create a new container per call, so panels
// don't share controls.
void LullabyPanelView::registerLayouts() {
  using S = LullabyContainer::Style;
  if (!Layouts::has("LullabyPanelViewPortrait"))
    Layouts::registerLayout("LullabyPanelViewPortrait",
                            [](ViewController*) { return buildLullabyLayout(S::Portrait); });
  if (!Layouts::has("LullabyPanelViewLandscape"))
    Layouts::registerLayout("LullabyPanelViewLandscape",
                            [](ViewController*) { return buildLullabyLayout(S::Landscape); });
  if (!Layouts::has("LullabyPanelView_iPad"))
    Layouts::registerLayout("LullabyPanelView_iPad", [](ViewController*) { return buildLullabyLayout(S::Pad); });
}

std::shared_ptr<LullabyPanelView> LullabyPanelView::initWithFrame(Rect frame, bool portrait,
                                                                  std::weak_ptr<FeatureMenuViewDelegate> delegate) {
  auto v = std::make_shared<LullabyPanelView>(frame, portrait, std::move(delegate));
  // Runs after make_shared because build calls shared_from_this, which needs a shared_ptr that
  // already owns the panel; the constructor would be too early.
  v->build();
  return v;
}

void LullabyPanelView::build() {
  registerLayouts();
  setTestId("lullabyPanelView");
  const double W = _fWidth, H = _fHeight;
  const std::string layout =
      isPad() ? "LullabyPanelView_iPad" : (_portrait ? "LullabyPanelViewPortrait" : "LullabyPanelViewLandscape");
  container = Layouts::load(layout);
  container->setFrame({0, 0, W, H});
  addSubview(container);
  songLabel = outlet<Label>(*container, "lullabySong");
  actionButton = outlet<Button>(*container, "lullabyAction");
  previousButton = outlet<Button>(*container, "lullabyPrevious");
  nextButton = outlet<Button>(*container, "lullabyNext");
  timerButton = outlet<Button>(*container, "lullabyTimer");
  loopButton = outlet<Button>(*container, "lullabyLoop");
  volumeSlider = outlet<Slider>(*container, "lullabyVolume");
  songTypeButton = outlet<Button>(*container, "lullabySongType");
  songListButton = outlet<Button>(*container, "lullabySongList");

  // Handlers hold the panel weakly. The panel owns the controls and they keep the handlers, so a
  // strong pointer would close a cycle and the panel would not be freed.
  std::weak_ptr<LullabyPanelView> weak = std::static_pointer_cast<LullabyPanelView>(shared_from_this());
  auto bind = [&](const ButtonPtr& b, void (LullabyPanelView::*action)(), const char* selector) {
    b->addTarget(
        this,
        [weak, action](Control&) {
          if (auto self = weak.lock()) ((*self).*action)();
        },
        TouchUpInside, selector);
  };
  bind(actionButton, &LullabyPanelView::onActionClicked, "onActionClicked:");
  bind(previousButton, &LullabyPanelView::onBackwardClicked, "onBackwardClicked:");
  bind(nextButton, &LullabyPanelView::onForwardClicked, "onForwardClicked:");
  bind(timerButton, &LullabyPanelView::onTimerClicked, "onTimerClicked:");
  bind(loopButton, &LullabyPanelView::onLoopClicked, "onLoopClicked:");
  // The two song-source buttons are weak members; they can be locked here because the container,
  // which the panel holds, owns them as subviews.
  bind(songTypeButton.lock(), &LullabyPanelView::onSongTypeClick, "onSongTypeClick:");
  bind(songListButton.lock(), &LullabyPanelView::onSongListClicked, "onSongListClicked:");
  volumeSlider->addTarget(
      this,
      [weak](Control& c) {
        if (auto self = weak.lock()) self->sliderValueChanged(static_cast<Slider&>(c));
      },
      ValueChanged, "sliderValueChanged:withEvent:");
  previousButton->setBackgroundImage(Image::named("liveview_lullaby_control_previous_normal"));
  nextButton->setBackgroundImage(Image::named("liveview_lullaby_control_next_normal"));
  showAction(false);

  const Size screen = Application::shared().screenSize();
  // A landscape panel as wide as the screen's longer side is drawn at 80% opacity, letting what
  // lies behind show through; a narrower or portrait one is opaque. On an 844 x 390 screen, that
  // means a landscape width of exactly 844.
  const bool fullWidth = !_portrait && W == std::max(screen.width, screen.height);
  setBackgroundColor(Color::rgba(0, 0.69, 0.816, fullWidth ? 0.8 : 1.0));
  _titleLabel = make<Label>(Rect{0, 0, W, _portrait ? 29.0 : 33.0});
  _titleLabel->setBackgroundColor(Color::clear());
  _titleLabel->setTextColor(Color::white());
  // The strip doubles as the closing handle: the tap and the downward swipe attached below both
  // retract the panel, so it has to accept touches.
  _titleLabel->setUserInteractionEnabled(true);
  _titleLabel->setTestId("featureMenuTitle");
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
  addSubview(_titleLabel);
  if (_portrait) {
    // Fills the single point between the 29-point title strip and the content, which starts at 30
    // in portrait.
    auto line = make<View>(Rect{0, 29, W, 1});
    line->setBackgroundColor(Color::rgba(158 / 255.0, 222 / 255.0, 233 / 255.0, 1));
    addSubview(line);
  }
  if (auto list = songListButton.lock()) {
    list->setBackgroundImage(Image::named("liveview_lullaby_control_SDcard_menu_normal"), StateNormal);
    list->setBackgroundImage(Image::named("liveview_lullaby_control_SDcard_menu_pressed"), StateSelected);
    list->setBackgroundImage(Image::named("liveview_lullaby_control_SDcard_menu_pressed"), StateFocused);
  }
  // Draws the members' initial values so that the panel is complete before setLullabyConfig is
  // called. The built-in list is still empty then, so previous and next start disabled.
  redrawTimer();
  redrawLoop();
  setupButtonTypeBySongType(source_);
}

// The tag (1 for stop, 0 for play) and the picture must change together: onActionClicked and
// onSongTypeClick take the tag as the playing state.
void LullabyPanelView::showAction(bool stop) {
  actionButton->setTag(stop ? 1 : 0);
  actionButton->setBackgroundImage(
      Image::named(stop ? "liveview_lullaby_control_stop_normal" : "liveview_lullaby_control_play_normal"));
}

// Keeps the list whatever the source, but leaves position_ alone while built-in songs are shown,
// because it then indexes defaultList_.
void LullabyPanelView::setSDCardPlayList(const std::vector<std::string>& list) {
  sdList_ = list;
  if (source_ != LullabyConfig::kSongSDCard || sdList_.empty()) return;
  const auto it = std::find(sdList_.begin(), sdList_.end(), songLabel->text());
  // A song missing from the card's list gives -1. Code that uses position_ as an index has to
  // check its range first, as the stepping methods and setLullabyConfig do.
  position_ = it == sdList_.end() ? -1 : static_cast<int32_t>(it - sdList_.begin());
}

// Takes over a whole configuration and redraws. The fields and defaultList_ are stored first
// because the redraw methods and enableStepping read them. Changes made here are not reported to
// the delegate.
void LullabyPanelView::setLullabyConfig(const LullabyConfig& config, const std::vector<std::string>& playlist) {
  timer_ = config.timerType;
  loop_ = config.loopType;
  source_ = config.songType;
  // switchSongType reads the current source from this tag, so it has to follow source_.
  if (auto b = songTypeButton.lock()) b->setTag(static_cast<int64_t>(source_));
  defaultList_ = playlist;
  defaultName_ = config.nowPlaying;
  sdName_ = config.nowSDPlaying;
  const bool sd = source_ == LullabyConfig::kSongSDCard;
  const auto& active = sd ? sdList_ : defaultList_;
  const std::string& chosen = sd ? sdName_ : defaultName_;
  // A named song that is found sets the position: the second of three gives 1. With no name or no
  // match the old position stays, provided the range check below accepts it.
  if (!chosen.empty())
    if (auto it = std::find(active.begin(), active.end(), chosen); it != active.end())
      position_ = static_cast<int32_t>(it - active.begin());
  // Every index stays inside the list shown.
  if (position_ < 0 || static_cast<size_t>(position_) >= active.size()) position_ = 0;
  // An empty list has no element 0 to read, so the text then comes straight from the
  // configuration.
  songLabel->setText(active.empty() ? config.nowPlaying : active[static_cast<size_t>(position_)]);
  volumeSlider->setValue(static_cast<double>(config.volumeScale));
  showAction(config.isPlaying);
  redrawTimer();
  redrawLoop();
  setIsEnable(!config.isConfiguring);
  setupButtonTypeBySongType(source_);
}

// Changes the picture and tag without calling the delegate, so the page can report a playing state
// without receiving a play or stop request in return.
void LullabyPanelView::setIsPlayingMusic(bool playing) {
  showAction(playing);
}

void LullabyPanelView::setIsSupportSDCard(bool support) {
  isSupportSDCard_ = support;
  if (auto b = songTypeButton.lock()) b->setHidden(!support);
}

// The mask is added last, so it lies over the controls, and it takes the panel's size at that
// moment. Testing mask_ makes repeated calls harmless: a second disable adds no second mask, and
// enabling without one does nothing.
void LullabyPanelView::setIsEnable(bool enable) {
  isEnable_ = enable;
  if (!enable && !mask_) {
    mask_ = make<View>(bounds());
    mask_->setBackgroundColor(Color::rgba(0, 0, 0, 0.5));
    mask_->setTestId("lullabyBusyMask");
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::White);
    spinner->setFrame({bounds().width() / 2 - 20, bounds().height() / 2 - 20, 40, 40});
    spinner->startAnimating();
    mask_->addSubview(spinner);
    addSubview(mask_);
  } else if (enable && mask_) {
    mask_->removeFromSuperview();
    mask_.reset();
  }
}

// The tag decides between stop and play. Stopping resets the button even when the delegate is
// gone, whereas playing without a delegate leaves everything as it was.
void LullabyPanelView::onActionClicked() {
  if (actionButton->tag() == 1) {
    showAction(false);
    if (auto d = delegate_.lock()) d->onStopClicked();
    return;
  }
  auto d = delegate_.lock();
  if (!d) return;
  const std::string shown = songLabel->text();
  // A card song must still be in the card's list, which may have changed since the label was set.
  // Built-in songs go to the delegate without such a check.
  if (source_ == LullabyConfig::kSongSDCard && std::find(sdList_.begin(), sdList_.end(), shown) == sdList_.end()) {
    myUIString::sharedInstance()->errorAlert("Notice", "There is no music file on your microSD card for playback",
                                             std::static_pointer_cast<LullabyPanelView>(shared_from_this()),
                                             kNoMusicTag);
    return;
  }
  d->onPlayClicked(shown);
  // The button turns to stop without waiting for a confirmation; a later setIsPlayingMusic or
  // setLullabyConfig replaces this state.
  showAction(true);
}

// The index must lie inside defaultList_, as nothing is checked here; both callers return early on
// an empty list and wrap the index.
void LullabyPanelView::showDefaultAt(int32_t index) {
  position_ = index;
  const std::string& name = defaultList_[static_cast<size_t>(index)];
  songLabel->setText(name);
  if (auto d = delegate_.lock()) d->onNowPlayingChanged(name);
}

void LullabyPanelView::onForwardClicked() {
  if (defaultList_.empty()) return;
  const auto n = static_cast<int32_t>(defaultList_.size());
  // position_ can be -1 or belong to a longer card list, so an index outside the built-in list
  // counts as 0. With three songs, 2 steps to 0, and -1 steps to 1.
  const int32_t at = position_ < 0 || position_ >= n ? 0 : position_;
  showDefaultAt(at + 1 >= n ? 0 : at + 1);
}

void LullabyPanelView::onBackwardClicked() {
  if (defaultList_.empty()) return;
  const auto n = static_cast<int32_t>(defaultList_.size());
  const int32_t at = position_ < 0 || position_ >= n ? 0 : position_;
  // Wraps the other way: with three songs, 0 steps to 2, and so does an out-of-range position,
  // which counts as 0.
  showDefaultAt(at <= 0 ? n - 1 : at - 1);
}

void LullabyPanelView::redrawTimer() {
  // timer_ is unsigned, so one comparison guards the table. Code 3 gives
  // "liveview_lullaby_playing_timer_60_normal"; a code above 4 is drawn as 15 while timer_ keeps
  // its value.
  const char* word = timer_ <= 4 ? kTimerWords[timer_] : "15";
  timerButton->setBackgroundImage(Image::named(std::string("liveview_lullaby_playing_timer_") + word + "_normal"),
                                  StateNormal);
  timerButton->setBackgroundImage(Image::named(std::string("liveview_lullaby_playing_timer_") + word + "_pressed"),
                                  StateHighlighted);
}

void LullabyPanelView::onTimerClicked() {
  // Steps through the codes in table order, from 15 up to full, then back to 15.
  timer_ = timer_ == 4 ? 0 : timer_ + 1;
  redrawTimer();
  if (auto d = delegate_.lock()) d->onTimerClickedWithType(timer_);
}

void LullabyPanelView::redrawLoop() {
  // Shown first so that a code above 3, which skips the block below, ends with the song visible
  // and the single_once picture. Such a code leaves the timer button's enabled state as it was.
  songLabel->setHidden(false);
  const char* word = "single_once";
  if (loop_ <= 3) {
    word = kLoopWords[loop_];
    // Playing all songs names none; playing once has no timer.
    timerButton->setEnabled(loop_ == LullabyConfig::kLoopAll || loop_ == LullabyConfig::kLoopSingle);
    songLabel->setHidden(loop_ == LullabyConfig::kLoopAll || loop_ == LullabyConfig::kAllOnce);
  }
  loopButton->setBackgroundImage(Image::named(std::string("liveview_lullaby_") + word + "_normal"), StateNormal);
  loopButton->setBackgroundImage(Image::named(std::string("liveview_lullaby_") + word + "_pressed"), StateHighlighted);
}

void LullabyPanelView::onLoopClicked() {
  // Code 3 wraps to 0. The redraw that follows also updates the timer button and the song label,
  // since both depend on the loop mode.
  loop_ = loop_ == 3 ? 0 : loop_ + 1;
  redrawLoop();
  if (auto d = delegate_.lock()) d->onLoopClickedWithType(loop_);
}

void LullabyPanelView::enableStepping() {
  // With no built-in songs there is nothing to step through.
  previousButton->setEnabled(!defaultList_.empty());
  nextButton->setEnabled(!defaultList_.empty());
}

// Sets source_ and everything that depends on it, except the button's tag, which the callers
// handle. Previous and next are hidden for card songs because they step through defaultList_
// alone; the song list button appears only for card songs.
void LullabyPanelView::setupButtonTypeBySongType(uint64_t source) {
  if (auto b = songTypeButton.lock()) {
    // The button always offers the other source.
    const bool sd = source != 0;
    b->setBackgroundImage(
        Image::named(sd ? "liveview_lullaby_control_default_music_normal" : "liveview_lullaby_control_SDcard_normal"),
        StateNormal);
    b->setBackgroundImage(
        Image::named(sd ? "liveview_lullaby_control_default_music_pressed" : "liveview_lullaby_control_SDcard_pressed"),
        StateSelected);
  }
  source_ = source;
  previousButton->setHidden(source != 0);
  nextButton->setHidden(source != 0);
  enableStepping();
  if (auto list = songListButton.lock()) list->setHidden(source == 0);
}

// Checks run from the card to its songs to playback, and the first that fails shows its alert and
// ends the tap. The two card checks apply only when leaving the built-in songs, so going back
// works without a card. sdcardStatus_ starts at 0, so until the page sets it a tap ends in the
// first alert.
void LullabyPanelView::onSongTypeClick() {
  auto& alerts = *myUIString::sharedInstance();
  auto self = std::static_pointer_cast<LullabyPanelView>(shared_from_this());
  // The panel is passed along with the tag so that alertViewClickedButtonAtIndex can tell which
  // alert was answered.
  auto say = [&](const char* title, const char* message, int64_t tag) {
    alerts.errorAlert(platform::localizedString(title), platform::localizedString(message), self, tag);
  };
  if (source_ == 0 && (sdcardStatus_ == 0 || sdcardStatus_ == 5 || sdcardStatus_ == 6)) {
    say("title_no_sd_music", "msg_no_sd_music", kNoSDCardTag);
    return;
  }
  if (source_ == 0 && sdList_.empty()) {
    say("title_no_mp3", "msg_no_mp3", kNoMusicTag);
    return;
  }
  // While music plays the switch has to be confirmed; the alert's answer then carries it out.
  if (actionButton->tag() == 1) {
    say("title_sw_sd_native", "msg_sw_sd_native", kSwitchWhilePlayingTag);
    return;
  }
  switchSongType();
}

void LullabyPanelView::switchSongType() {
  auto b = songTypeButton.lock();
  // The button's tag gives the current source, with source_ as the fallback when the button is
  // gone. A tag of 1 leads to 0, anything else to 1.
  const uint64_t now = (b ? b->tag() : static_cast<int64_t>(source_)) == 1 ? 0 : 1;
  if (b) b->setTag(static_cast<int64_t>(now));
  // A copy, so the name passed to the delegate stays the same even if the delegate sets a new
  // configuration during the call.
  const std::string shown = now == 0 ? defaultName_ : sdName_;
  songLabel->setText(shown);
  if (now == 0) {
    // The position follows the default song shown (the first when it is not in the list).
    const auto it = std::find(defaultList_.begin(), defaultList_.end(), shown);
    position_ = it == defaultList_.end() ? 0 : static_cast<int32_t>(it - defaultList_.begin());
  }
  setupButtonTypeBySongType(now);
  if (auto d = delegate_.lock()) d->onSongTypeDidChanged(now, shown);
}

void LullabyPanelView::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // Button 1 of the switch alert confirms. Playback is stopped before the source changes, so the
  // delegate hears of the stop first; without a delegate neither happens. The reset at the end
  // runs for every alert and answer.
  if (alert.tag() == kSwitchWhilePlayingTag && index == 1) {
    if (auto d = delegate_.lock()) {
      d->onStopClicked();
      showAction(false);
      switchSongType();
    }
  }
  myUIString::sharedInstance()->reSetAlert();
}

uint64_t LullabyPanelView::snapVolume(double value) {
  // A value from a touch carries the track's rounding; read it to a thousandth first.
  const double v = std::round(value * 1000) / 1000;
  // Written as a negation so that NaN also gives 0 rather than reaching the integer conversion.
  // Negative values end here too.
  if (!(v >= 1)) return 0;
  if (v > 90) return 100;
  // Here v lies between 1 and 90: 1 gives 10, 30 stays 30 and 30.5 gives 40.
  return static_cast<uint64_t>(std::ceil(v / 10) * 10);
}

void LullabyPanelView::sliderValueChanged(Slider& slider) {
  const uint64_t snapped = snapVolume(slider.value());
  // Writing the step back makes the knob jump between steps during the drag as well.
  slider.setValue(static_cast<double>(snapped));
  const auto phase = slider.touchPhase();
  // Only the knob follows while the finger is down or moving; the delegate is told in the other
  // phases, which spares it a call for each move.
  if (phase == TouchPhase::Began || phase == TouchPhase::Moved) return;
  if (auto d = delegate_.lock()) d->onVolumeDidChangeWithScale(snapped);
}

void LullabyPanelView::retractFeatureMenuView() {
  // Both orientations: the panel slides down by its own height.
  slideAway(bounds().height());
}

// Just passes the request on; the panel's own state stays as it is.
void LullabyPanelView::onSongListClicked() {
  if (auto d = delegate_.lock()) d->onOpenSDSongList();
}
