#pragma once
// The progress HUD: a rounded box with a spinner, a determinate pie, ring or bar, a custom view or
// text only, with a label and a detail label, over an optionally dimmed background. Grace time
// delays the showing; minimum show time delays a hide that comes too soon. Both run on the clock.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class HUDMode { Indeterminate, Determinate, DeterminateHorizontalBar, AnnularDeterminate, CustomView, Text };

class ProgressHUD;

class ProgressHUDDelegate {
 public:
  virtual ~ProgressHUDDelegate() = default;
  virtual void hudWasHidden(ProgressHUD&) {}
};

class ProgressHUD : public View {
 public:
  static constexpr double kAnimationDuration = 0.3;

  explicit ProgressHUD(Rect frame = {});
  // A HUD covering the view, added to it and shown.
  static std::shared_ptr<ProgressHUD> showHUDAddedTo(const std::shared_ptr<View>& view, bool animated);
  // Hides the topmost HUD of the view; false when it has none.
  static bool hideHUDForView(const std::shared_ptr<View>& view, bool animated);
  static size_t hideAllHUDsForView(const std::shared_ptr<View>& view, bool animated);
  static std::shared_ptr<ProgressHUD> HUDForView(const std::shared_ptr<View>& view);
  std::string className() const override { return "ProgressHUD"; }

  HUDMode mode() const { return mode_; }
  void setMode(HUDMode m) {
    mode_ = m;
    placeCustomView();
  }
  const std::string& labelText() const { return label_; }
  void setLabelText(std::string t) {
    label_ = std::move(t);
    placeCustomView();
  }
  const std::string& detailsLabelText() const { return detail_; }
  void setDetailsLabelText(std::string t) {
    detail_ = std::move(t);
    placeCustomView();
  }
  Font labelFont() const { return labelFont_; }
  void setLabelFont(const Font& f) {
    labelFont_ = f;
    placeCustomView();
  }
  double progress() const { return progress_; }
  void setProgress(double p) { progress_ = std::clamp(p, 0.0, 1.0); }
  const std::shared_ptr<View>& customView() const { return custom_; }
  void setCustomView(std::shared_ptr<View> v);
  bool dimBackground() const { return dim_; }
  void setDimBackground(bool d) { dim_ = d; }
  double graceTime() const { return grace_; }
  void setGraceTime(double s) { grace_ = s; }
  double minShowTime() const { return minShow_; }
  void setMinShowTime(double s) { minShow_ = s; }
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool r) { removeOnHide_ = r; }
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  std::weak_ptr<ProgressHUDDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ProgressHUDDelegate> d) { delegate_ = std::move(d); }
  void setCompletionBlock(std::function<void()> f) { completion_ = std::move(f); }

  void show(bool animated);
  void hide(bool animated);
  void hide(bool animated, double afterDelay);
  // Whether the HUD is on screen (shown and not hidden; not while its grace time runs).
  bool isShowing() const { return showing_; }
  // Whether a show was asked for and not yet followed by a hide.
  bool isTaskInProgress() const { return taskInProgress_; }

  Rect boxRect() const;
  void draw(Canvas& c) override;
  std::string describe() const override;
  void layoutSubviews() override { placeCustomView(); }

 private:
  // The custom view sits in the box's indicator slot, above the texts; the box depends on the mode,
  // the texts and the HUD's size, so every change of those places it again.
  void placeCustomView();
  void showNow();
  void hideNow(bool animated);
  void done();

  HUDMode mode_ = HUDMode::Indeterminate;
  std::string label_, detail_;
  Font labelFont_ = Font::boldSystemFont(16);
  double progress_ = 0;
  std::shared_ptr<View> custom_;
  bool dim_ = false;
  double grace_ = 0, minShow_ = 0;
  bool removeOnHide_ = false;
  Color color_ = Color::rgba(0, 0, 0, 0.8);
  std::weak_ptr<ProgressHUDDelegate> delegate_;
  std::function<void()> completion_;
  bool showing_ = false, taskInProgress_ = false, animatedShow_ = false;
  double shownAt_ = 0;
  uint64_t graceTimer_ = 0, minShowTimer_ = 0, delayTimer_ = 0;
};

}  // namespace platform::ui
