/*
 * Declares controls that keep their value, colours and pictures as members and paint themselves
 * from these in draw. Those a finger can change derive from Control and hook into its tracking
 * through didTapInside or didTrack; the progress bars and the activity indicator are views with
 * user interaction turned off. The setters send no event: ValueChanged comes from the touch
 * handling. Slider and page values are clamped at once against the range in force, so the range
 * must be set before the value.
 */
#pragma once
// The small controls: switch, slider, segmented control, page control, progress bars and the
// activity indicator.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace platform::ui {

class Switch : public Control {
 public:
  // Takes just the origin from the frame; the size is 51 by 31 whatever the caller passes.
  explicit Switch(Rect frame = {}) : Control({frame.origin, {51, 31}}) {}
  std::string className() const override { return "Switch"; }
  bool isOn() const { return on_; }
  // From code: no value-changed event.
  void setOn(bool on, bool animated = false) {
    (void)animated;
    on_ = on;
  }
  Color onTintColor() const { return onTint_; }
  void setOnTintColor(Color c) { onTint_ = c; }
  void draw(Canvas& c) override;
  std::string describe() const override { return std::string(on_ ? "on" : "off") + Control::describe(); }

 protected:
  // Flips before sending, so an action that reads isOn() sees the new state.
  void didTapInside(Point) override {
    on_ = !on_;
    sendActionsForControlEvents(ValueChanged);
  }

 private:
  bool on_ = false;
  Color onTint_ = Color::rgba(0.3, 0.85, 0.39, 1);
};

// A value between two limits, picked by the finger's position along the track. The value always
// lies between the limits, whichever of the two is larger, because each change of a limit clamps
// it again.
class Slider : public Control {
 public:
  explicit Slider(Rect frame = {}) : Control(frame) {}
  std::string className() const override { return "Slider"; }
  double value() const { return value_; }
  void setValue(double v, bool animated = false);
  double minimumValue() const { return min_; }
  // Clamping happens at once, so a half-set range can move the value. From 0 in the range 0 to 1,
  // a minimum of 10 gives the limits 10 and 1 and the value becomes 1; a maximum of 20 then lifts
  // it to 10.
  void setMinimumValue(double v) {
    min_ = v;
    setValue(value_);
  }
  double maximumValue() const { return max_; }
  void setMaximumValue(double v) {
    max_ = v;
    setValue(value_);
  }
  bool isContinuous() const { return continuous_; }
  // When off, the value still follows the finger, but ValueChanged waits until the finger lifts.
  void setContinuous(bool c) { continuous_ = c; }
  // With a null image, draw paints a round white knob 24 across instead.
  void setThumbImage(ImagePtr img) { thumb_ = std::move(img); }
  // Pictures at the two ends of the track; the track runs between them.
  const ImagePtr& minimumValueImage() const { return minImage_; }
  void setMinimumValueImage(ImagePtr img) { minImage_ = std::move(img); }
  const ImagePtr& maximumValueImage() const { return maxImage_; }
  void setMaximumValueImage(ImagePtr img) { maxImage_ = std::move(img); }
  Color minimumTrackTintColor() const { return minTint_; }
  void setMinimumTrackTintColor(Color c) { minTint_ = c; }
  // The value under a point of the track (for touch tracking).
  double valueAt(Point p) const;
  // The track between the end pictures, in the slider's coordinates.
  Rect trackRect() const;
  // Value changes while the finger moves carry the phase Began or Moved; lifting the finger always
  // reports the final value once more, in the phase Ended, even when it did not change.
  void touchesBegan(const Touches& t) override;
  void touchesEnded(const Touches& t) override;
  void draw(Canvas& c) override;
  std::string describe() const override;

 protected:
  // Sets the value under the point, and sends ValueChanged if the slider is continuous and the
  // value moved.
  void didTrack(Point p) override;

 private:
  double value_ = 0, min_ = 0, max_ = 1;
  bool continuous_ = true;
  ImagePtr thumb_, minImage_, maxImage_;
  Color minTint_ = Color::systemBlue();
};

// A row of equally wide segments, each with a title and optionally a picture that replaces it. A
// tap on an enabled segment selects it and sends ValueChanged; a disabled one ignores the tap and
// is drawn fainter.
class SegmentedControl : public Control {
 public:
  explicit SegmentedControl(std::vector<std::string> items = {}, Rect frame = {})
      : Control(frame), items_(std::move(items)), enabled_(items_.size(), true) {}
  std::string className() const override { return "SegmentedControl"; }
  size_t numberOfSegments() const { return items_.size(); }
  // An index out of range throws std::out_of_range, unlike the other per-segment accessors, which
  // tolerate it.
  const std::string& titleForSegment(size_t i) const { return items_.at(i); }
  void setTitle(const std::string& t, size_t i);
  // A segment's picture, drawn in the control's tint (white on the selected segment) in place of
  // its title.
  void setImage(ImagePtr image, size_t i);
  ImagePtr imageForSegment(size_t i) const { return i < images_.size() ? images_[i] : nullptr; }
  void insertSegment(const std::string& title, size_t at);
  void removeAllSegments();
  // -1 when none is selected.
  int64_t selectedSegmentIndex() const { return selected_; }
  // Stored as given, without a range check or an event; an index that matches no segment leaves
  // every segment drawn as unselected.
  void setSelectedSegmentIndex(int64_t i) { selected_ = i; }
  bool isEnabledForSegment(size_t i) const { return i < enabled_.size() && enabled_[i]; }
  void setEnabledForSegment(bool e, size_t i) {
    if (i < enabled_.size()) enabled_[i] = e;
  }
  bool isMomentary() const { return momentary_; }
  // A momentary control drops its selection to -1 once the actions for a tap have run.
  void setMomentary(bool m) { momentary_ = m; }
  Color tintColor() const { return tint_; }
  void setTintColor(Color c) { tint_ = c; }
  void draw(Canvas& c) override;
  std::string describe() const override;

 protected:
  void didTapInside(Point p) override;

 private:
  // Must be declared before enabled_: members are initialised in this order, and the constructor
  // sizes enabled_ from the items already moved in here.
  std::vector<std::string> items_;
  // Runs parallel to items_, with exactly one flag per segment; whatever adds or removes segments
  // must change both.
  std::vector<bool> enabled_;
  // May be shorter than items_; a missing or null entry means the title is drawn.
  std::vector<ImagePtr> images_;
  int64_t selected_ = -1;
  bool momentary_ = false;
  Color tint_ = Color::systemBlue();
};

class PageControl : public Control {
 public:
  explicit PageControl(Rect frame = {}) : Control(frame) {}
  std::string className() const override { return "PageControl"; }
  int64_t numberOfPages() const { return pages_; }
  // A negative count becomes 0. The current page is pulled back into range: on page 4 of 5,
  // shrinking to 3 pages leaves page 2, and no event is sent.
  void setNumberOfPages(int64_t n) {
    pages_ = std::max<int64_t>(0, n);
    current_ = std::min(current_, std::max<int64_t>(0, n - 1));
  }
  int64_t currentPage() const { return current_; }
  // Pages count from 0. The upper limit never drops below 0, so with no pages the result is 0; set
  // the number of pages first, or the page asked for is lost.
  void setCurrentPage(int64_t p) { current_ = std::clamp<int64_t>(p, 0, std::max<int64_t>(0, pages_ - 1)); }
  bool hidesForSinglePage() const { return hidesSingle_; }
  void setHidesForSinglePage(bool h) { hidesSingle_ = h; }
  void draw(Canvas& c) override;
  std::string describe() const override { return "page=" + std::to_string(current_) + "/" + std::to_string(pages_); }

 protected:
  void didTapInside(Point p) override;

 private:
  int64_t pages_ = 0, current_ = 0;
  bool hidesSingle_ = false;
};

class ProgressView : public View {
 public:
  explicit ProgressView(Rect frame = {}) : View(frame) { setUserInteractionEnabled(false); }
  std::string className() const override { return "ProgressView"; }
  double progress() const { return progress_; }
  void setProgress(double p, bool animated = false) {
    (void)animated;
    // draw multiplies the width by this fraction, so keeping it within 0 and 1 keeps the fill
    // inside the track.
    progress_ = std::clamp(p, 0.0, 1.0);
  }
  Color progressTintColor() const { return tint_; }
  // GradientProgressView takes its fill from its own colours, so this tint does not show there;
  // the track colour does.
  void setProgressTintColor(Color c) { tint_ = c; }
  Color trackTintColor() const { return track_; }
  void setTrackTintColor(Color c) { track_ = c; }
  void draw(Canvas& c) override;
  std::string describe() const override;

 private:
  double progress_ = 0;
  Color tint_ = Color::systemBlue();
  Color track_ = Color::rgba(0.72, 0.72, 0.74, 1);
};

// A progress bar whose filled part runs through a gradient of colours.
class GradientProgressView : public ProgressView {
 public:
  explicit GradientProgressView(Rect frame = {}) : ProgressView(frame) {}
  std::string className() const override { return "GradientProgressView"; }
  const std::vector<Color>& colors() const { return colors_; }
  // The colours run from left to right, evenly spaced; an empty list leaves just the track
  // visible.
  void setColors(std::vector<Color> c) { colors_ = std::move(c); }
  void draw(Canvas& c) override;

 private:
  std::vector<Color> colors_{Color::rgba(0.2, 0.6, 1, 1), Color::rgba(0.1, 0.85, 0.5, 1)};
};

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

// A spinner whose style sets the initial size and colour: 37 square for WhiteLarge, else 20, and
// grey for Gray, else white. It is created stopped and hidden, so startAnimating is what makes it
// appear.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
  std::string className() const override { return "ActivityIndicatorView"; }
  ActivityIndicatorStyle style() const { return style_; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool h);
  Color color() const { return color_; }
  // Replaces the colour the style chose; style() goes on reporting the original style.
  void setColor(Color c) { color_ = c; }
  void draw(Canvas& c) override;
  std::string describe() const override { return animating_ ? "animating" : "stopped"; }

 private:
  ActivityIndicatorStyle style_;
  // Says whether the spinner counts as running. draw does not look at it: a stopped spinner that
  // is not hidden paints the same spokes.
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  Color color_;
};

// Draws the spinner of activity indicators and progress HUDs: twelve fading spokes.
void drawSpinner(Canvas& c, Point centre, double radius, Color color);

}  // namespace platform::ui
