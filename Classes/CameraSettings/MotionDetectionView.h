#pragma once
// A transparent grid of cells laid over a camera picture, switched with a finger: a tap toggles
// the cell under it (a point on a shared border toggles both), a drag switches on every cell its
// rectangle meets and never switches one off. Takes and gives the cell states as "0"/"1" texts by
// cell index; knows nothing of cameras or mask texts. A cancelled touch ends its sequence without
// changing a cell. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/CameraSettings/MotionMask.h"
#include "platform/ui/View.h"

class MotionDetectionCell : public platform::ui::View {
 public:
  explicit MotionDetectionCell(platform::ui::Rect frame);
  std::string className() const override { return "MotionDetectionCell"; }

  void setActivation(bool on);
  bool getActivation() const { return m_beTouched; }
  void setCellMode(int64_t mode) { m_mode = mode; }
  int64_t getCellMode() const { return m_mode; }
  void setStrokeColor(platform::ui::Color c) {
    m_strokeColor = c;
    setNeedsDisplay();
  }
  void setBGColor(platform::ui::Color c) {
    m_backgroundColor = c;
    setNeedsDisplay();
  }
  platform::ui::Color strokeColor() const { return m_strokeColor; }
  platform::ui::Color fillColor() const { return m_backgroundColor; }
  platform::ui::Color highlightColor() const { return m_highlightBGColor; }
  void setStrokeSize(double s) { m_strokeSize = s; }
  double strokeSize() const { return m_strokeSize; }
  int64_t index() const { return m_index; }
  void setIndex(int64_t i) { m_index = i; }

  void draw(platform::ui::Canvas& c) override;
  // Touches on a cell itself (the grid keeps its own): the mode applied once per touch.
  void touchesBegan(const platform::ui::Touches& t) override;
  void touchesMoved(const platform::ui::Touches& t) override;
  void touchesEnded(const platform::ui::Touches& t) override;

 private:
  void applyMode();
  platform::ui::Color m_strokeColor = platform::ui::Color::black();
  platform::ui::Color m_normalBGColor = platform::ui::Color::rgba(169 / 255.0, 169 / 255.0, 169 / 255.0, 0.5);
  platform::ui::Color m_highlightBGColor = platform::ui::Color::rgba(1, 1, 1, 0.5);
  platform::ui::Color m_backgroundColor = m_normalBGColor;
  double m_strokeSize = 2;
  bool m_beTouched = false;
  bool m_moveThrough = false;
  int64_t m_mode = 0;
  int64_t m_index = 0;
};

class MotionDetectionView : public platform::ui::View {
 public:
  // No size given: -1 x -1, which builds 3 x 3 cells.
  explicit MotionDetectionView(platform::ui::Rect frame, int32_t columns = -1, int32_t rows = -1);
  std::string className() const override { return "MotionDetectionView"; }

  void rebuildMDViewWithWnum(int32_t columns, int32_t rows, const std::optional<std::vector<std::string>>& mask);
  void resetAll();
  void enableAll();
  void setCellToInverseMode() { setMode(0); }
  void setCellToActivateMode() { setMode(1); }
  void setCellToDeActivateMode() { setMode(3); }
  // columns x rows texts of the size actually built.
  std::vector<std::string> getMDAllValues() const;
  void setChangedCellInRect(const platform::ui::Rect& r);

  int32_t columns() const { return m_Wnum; }
  int32_t rows() const { return m_Hnum; }
  std::vector<std::shared_ptr<MotionDetectionCell>> cells() const;
  // The current drag rectangle, while a touch sequence runs.
  std::shared_ptr<platform::ui::View> currentRegion() const;
  bool touchInProgress() const { return m_touchBegin; }

  std::shared_ptr<platform::ui::View> hitTest(platform::ui::Point p) override;
  void touchesBegan(const platform::ui::Touches& t) override;
  void touchesMoved(const platform::ui::Touches& t) override;
  void touchesEnded(const platform::ui::Touches& t) override;
  void touchesCancelled(const platform::ui::Touches& t) override;

 private:
  void createCells();
  void setMode(int64_t mode);
  std::weak_ptr<platform::ui::View> m_viewTouched;
  double m_borderWidth = 0;
  platform::ui::Color m_borderColor = platform::ui::Color::black();
  int64_t m_cellMode = 1;
  int32_t m_Wnum = -1, m_Hnum = -1;
  std::optional<std::vector<std::string>> m_orgMaskArray;
  std::vector<std::shared_ptr<platform::ui::View>> m_regionViews;
  std::vector<platform::ui::Point> m_regionOrgPoints;
  bool m_touchBegin = false;
  platform::ui::Color m_regionSelectedColor = platform::ui::Color::rgba(1, 1, 1, 0.5);
};
