/*
 * Declares a page that sits between a chart, a marker and the camera hub. The page owns both
 * views, and each points back through a weak delegate, so no ownership cycle forms. The chart
 * pulls its first limit from the page and is pushed later ones, while the marker reports raw
 * points and leaves their meaning to the page. Chart and page obtain their own shared pointers to
 * register themselves, so both must be owned by a shared_ptr before they are attached or shown.
 */
#pragma once
// The sound detection level: a chart of the camera's last 30 live level reports (newest left; red
// above the level, green at or below it; grey grid bars every 10 dB), a marker at the chart's
// right edge dragged to a level from 50 to 90, and the level line across the chart. The camera's
// level stream runs while the page is on screen; the level goes back to the sound form when the
// page leaves (the form applies it). Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/CameraSettings/IPCamSetting_DetectionRoot.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/foundation/Value.h"
#include "platform/ui/BarPlotView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class SoundThredsholdView;

class SoundThredsholdViewDelegate {
 public:
  virtual ~SoundThredsholdViewDelegate() = default;
  // The chart calls this while painting a bar and its limit is still -1, so an implementation
  // should be quick and must not reload the chart.
  virtual int64_t ThredsholdNeedLimitation(SoundThredsholdView& chart) = 0;
};

class SoundThredsholdView : public platform::ui::View, public platform::ui::BarPlotDataSource {
 public:
  // Sets both the number of samples kept and the length of the time axis, so the two cannot drift
  // apart.
  static constexpr int64_t kShowRange = 30;
  explicit SoundThredsholdView(platform::ui::Rect frame);
  std::string className() const override { return "SoundThredsholdView"; }

  void updateData(int64_t sample);
  // Only stores the level; bars take their new colours when the graph next asks for fills.
  void updateLimitation(int64_t level) { m_limitation = level; }
  // Not to be called from a constructor, where the view has no shared owner yet. Repeating the
  // call is harmless, and updateData does so with each sample.
  void attachData();
  int64_t limitation() const { return m_limitation; }
  const std::deque<int64_t>& samples() const { return m_dataArray; }
  const std::shared_ptr<platform::ui::BarPlotView>& graph() const { return m_barChart; }
  std::weak_ptr<SoundThredsholdViewDelegate> m_delegate;

  size_t numberOfRecordsForPlot(const std::string& plot) override;
  double barLocation(const std::string& plot, size_t record) override;
  double barTip(const std::string& plot, size_t record) override;
  platform::ui::Color barFill(const std::string& plot, size_t record) override;

  static platform::ui::Color aboveColor();
  static platform::ui::Color belowColor();

 private:
  void realInit();
  // Newest sample first. A deque makes adding at the front and dropping at the back cheap.
  std::deque<int64_t> m_dataArray;
  std::shared_ptr<platform::ui::BarPlotView> m_barChart;
  int64_t m_limitation = -1;
};

class ThredsholdBarIconDelegate {
 public:
  virtual ~ThredsholdBarIconDelegate() = default;
  // The empty bodies let an implementer override just the stages it needs.
  virtual void iconMovingBeginWithPoint(platform::ui::Point) {}
  virtual void iconMovingWithPoint(platform::ui::Point) {}
  virtual void iconMovingEndWithPoint(platform::ui::Point) {}
};

// Knows nothing of levels or limits. It moves only when the page sets its frame, so a move the
// page rejects leaves it where it is.
class ThredsholdBarIcon : public platform::ui::ImageView {
 public:
  explicit ThredsholdBarIcon(platform::ui::Rect frame);
  std::string className() const override { return "ThredsholdBarIcon"; }
  void updateLabel(const std::string& text) { m_label->setText(text); }
  const std::shared_ptr<platform::ui::Label>& label() const { return m_label; }
  std::weak_ptr<ThredsholdBarIconDelegate> m_delegate;

  void touchesBegan(const platform::ui::Touches& t) override;
  void touchesMoved(const platform::ui::Touches& t) override;
  void touchesEnded(const platform::ui::Touches& t) override;
  void touchesCancelled(const platform::ui::Touches& t) override;

 private:
  platform::ui::Point inSuperview(const platform::ui::Touches& t) const;
  // True from touch down to lift or cancel, so stray move or end events outside a drag are not
  // passed on.
  bool m_isMoving = false;
  std::shared_ptr<platform::ui::Label> m_label;
};

class IPCamSetting_SDThredsholdVC : public platform::ui::ViewController,
                                    public SoundThredsholdViewDelegate,
                                    public ThredsholdBarIconDelegate,
                                    public CameraDelegate {
 public:
  // Filled by position in the source file, so reordering or inserting a field silently shifts the
  // numbers of both layouts. Heights and offsets are in the coordinates of the page's view, which
  // is also the marker's superview.
  struct Geometry {
    platform::ui::Rect chart;
    double markerX, markerWidth, markerHeight;
    platform::ui::Rect label;
    double labelFont;
    double lineInset, lineExtra;
  };
  static const Geometry& geometry();
  // The marker's centre for a level, and the level at a height (truncated toward zero).
  static double positionOfLevel(int64_t level);
  static int64_t levelOfPosition(double y);

  IPCamSetting_SDThredsholdVC(const platform::Value& infoDict, const IPCamSettingData& record);
  std::string className() const override { return "IPCamSetting_SDThredsholdVC"; }
  // Weak because the receiver is not owned here; if it is gone when the page leaves, the chosen
  // level is not delivered.
  std::weak_ptr<SDSettingDelegate> delegate;

  // Follows the drag live, whereas modifiedData keeps the old level until the page disappears.
  int64_t currentLevel() const { return current_; }
  const IPCamSettingData& modifiedData() const { return modifiedData_; }
  const std::shared_ptr<SoundThredsholdView>& chart() const { return m_thredsholdView; }
  const std::shared_ptr<ThredsholdBarIcon>& marker() const { return m_icon; }
  const std::shared_ptr<platform::ui::ImageView>& line() const { return m_line; }

  int64_t ThredsholdNeedLimitation(SoundThredsholdView& chart) override;
  void iconMovingBeginWithPoint(platform::ui::Point p) override;
  void iconMovingWithPoint(platform::ui::Point p) override;
  void iconMovingEndWithPoint(platform::ui::Point p) override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

 private:
  uint64_t cameraType() const;
  platform::Value m_infoDict;
  std::string m_key;
  // A copy of the caller's record, so a drag changes nothing outside until the level is handed
  // over on leaving.
  IPCamSettingData modifiedData_;
  std::shared_ptr<SoundThredsholdView> m_thredsholdView;
  std::shared_ptr<platform::ui::Label> m_titleLabel, m_descriptionLabel;
  std::shared_ptr<ThredsholdBarIcon> m_icon;
  std::shared_ptr<platform::ui::ImageView> m_line;
  bool m_isIconMoving = false;
  // Either the level the record came with or a dragged one from 50 to 90, so it fits the 32-bit
  // field it is written back to.
  int64_t current_ = 0;
  bool streaming_ = false;
};
