#pragma once
// The pan/tilt preset panel: the camera's named positions, sorted, one row each in portrait and a
// two-row grid filled column by column in landscape; the preset at the camera's current position
// carries a tick. A tapped preset's name goes to the page, which moves the camera.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FeatureMenuView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ScrollView.h"

class PresetListViewCellDelegate {
 public:
  virtual ~PresetListViewCellDelegate() = default;
  virtual void didPresetClicked(const std::string& name) = 0;
};

// What a page answers for the preset panel beyond the feature-menu calls.
class PresetListViewDelegate {
 public:
  virtual ~PresetListViewDelegate() = default;
  virtual void didPresetClicked(const std::string& name) = 0;
};

class PresetListViewCell : public platform::ui::View {
 public:
  // A filler cell (no title) has no tick, no name and no tap; it keeps the landscape grid whole.
  static std::shared_ptr<PresetListViewCell> initWithFrame(platform::ui::Rect frame,
                                                           const std::optional<std::string>& title, bool bottom,
                                                           std::weak_ptr<PresetListViewCellDelegate> delegate);
  explicit PresetListViewCell(platform::ui::Rect frame) : View(frame) {}
  std::string className() const override { return "PresetListViewCell"; }
  void setFrame(platform::ui::Rect frame, bool bottom);
  using View::setFrame;
  void setPresetSelected(bool selected);
  bool isPresetSelected() const { return tick_ && !tick_->isHidden(); }
  const std::optional<std::string>& title() const { return title_; }
  bool isBottom() const { return bottom_; }
  // The line along the bottom edge starts here (0 for the last portrait row, else 45).
  double lineStartX() const { return bottom_ ? 0 : 45; }
  void draw(platform::ui::Canvas& c) override;

 private:
  std::optional<std::string> title_;
  bool bottom_ = false;
  std::shared_ptr<platform::ui::ImageView> tick_;
  std::shared_ptr<platform::ui::Label> nameLabel_;
  std::weak_ptr<PresetListViewCellDelegate> delegate_;
};

class PresetListView : public FeatureMenuView, public PresetListViewCellDelegate {
 public:
  static constexpr double kRowHeight = 44;
  // dictionary: preset name -> {"x", "y"}; an entry whose value is not such a point is left out
  // (the camera's preset answer can leave other lines in it).
  static std::shared_ptr<PresetListView> initWithFrame(platform::ui::Rect frame, const platform::Value& dictionary,
                                                       bool portrait, std::weak_ptr<FeatureMenuViewDelegate> delegate);
  PresetListView(platform::ui::Rect frame, bool portrait, std::weak_ptr<FeatureMenuViewDelegate> delegate)
      : FeatureMenuView(frame, portrait, std::move(delegate)) {}
  std::string className() const override { return "PresetListView"; }

  // Ticks the preset(s) stored exactly at p; none when no preset is there.
  void setCurrentPos(platform::ui::Point p);
  void didPresetClicked(const std::string& name) override;
  void setFrame(platform::ui::Rect frame, bool portrait);
  using View::setFrame;
  void retractFeatureMenuView() override;

  const std::vector<std::shared_ptr<PresetListViewCell>>& presetCells() const { return cells_; }
  const std::vector<std::shared_ptr<PresetListViewCell>>& fillerCells() const { return fillers_; }
  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scroll_; }
  const std::shared_ptr<platform::ui::Label>& tipLabel() const { return _tipLabel; }
  // How many fillers keep a landscape grid of this many presets without a gap.
  static size_t fillerCount(size_t presets);

 private:
  void layout(bool initial);
  void layoutTitle();
  std::vector<std::pair<std::string, platform::ui::Point>> presets_;
  std::shared_ptr<platform::ui::ScrollView> scroll_;
  std::vector<std::shared_ptr<PresetListViewCell>> cells_, fillers_;
};
