#pragma once
// The knob of a four-step zoom bar: a picture that reports drags which begin inside the bar's frame
// to its delegate and turns where the finger lifts into a zoom level 1 to 4 (the bar's outer
// sixths are levels 1 and 4, its middle thirds levels 2 and 3).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"

// Every report is optional: a delegate overrides the ones it wants. Points are in the knob's
// superview.
class ZoomBarIconDelegate {
 public:
  virtual ~ZoomBarIconDelegate() = default;
  virtual void iconMovingBeginWithPoint(platform::ui::Point) {}
  virtual void iconMovingWithPoint(platform::ui::Point) {}
  virtual void iconMovingEndWithPoint(platform::ui::Point) {}
  virtual void levelChangeWithLevel(int64_t) {}
};

class ZoomBarIcon : public platform::ui::ImageView {
 public:
  static std::shared_ptr<ZoomBarIcon> initWithFrame(platform::ui::Rect frame);
  explicit ZoomBarIcon(platform::ui::Rect frame);
  std::string className() const override { return "ZoomBarIcon"; }

  void setZoomLevel(int64_t level) { m_zoomLevel = level; }
  int64_t getZoomLevel() const { return m_zoomLevel; }
  // The bar's frame in the knob's superview.
  void setBarFrame(platform::ui::Rect frame) { m_barFrame = frame; }
  platform::ui::Rect barFrame() const { return m_barFrame; }
  void setDelegate(std::weak_ptr<ZoomBarIconDelegate> d) { m_delegate = std::move(d); }
  bool isMoving() const { return m_isMoving; }
  // The level of a point where a drag ends, for a bar frame.
  static int64_t levelAt(platform::ui::Point p, platform::ui::Rect bar);

  void touchesBegan(const platform::ui::Touches& t) override;
  void touchesMoved(const platform::ui::Touches& t) override;
  void touchesEnded(const platform::ui::Touches& t) override;

 private:
  platform::ui::Point locationOf(const platform::ui::Touches& t) const;
  int64_t m_zoomLevel = 1;
  platform::ui::Rect m_barFrame;
  bool m_isMoving = false;
  std::weak_ptr<ZoomBarIconDelegate> m_delegate;
};
