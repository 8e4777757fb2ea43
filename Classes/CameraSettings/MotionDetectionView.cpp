/*
 * Draws a grid of on/off cells and turns finger strokes into changes of their states.
 * rebuildMDViewWithWnum builds the cells, with sizes and frames from motion_mask; hitTest then
 * claims touches for the grid, which keeps one drag rectangle from touch to lift and hands it to
 * setChangedCellInRect. The states live in the cells themselves and getMDAllValues reads them
 * there, while the stored mask is only the starting point applied at a build. The constructor
 * builds nothing: until the first rebuild there are no cells, and the values read back are all
 * "0".
 */
#include "MotionDetectionView.h"

#include "platform/foundation/Value.h"
#include "platform/ui/Canvas.h"

using namespace platform::ui;

namespace {
constexpr int64_t kModeToggle = 0, kModeOn = 1, kModeOff = 3;

// A state text read as a whole number: its leading digits ("" and words read as 0).
bool stateOn(const std::string& s) {
  return platform::intValueOf(s) != 0;
}
}  // namespace

// ---- cell ----

MotionDetectionCell::MotionDetectionCell(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
}

void MotionDetectionCell::setActivation(bool on) {
  m_beTouched = on;
  setBGColor(on ? m_highlightBGColor : m_normalBGColor);
}

// The stroke is centred on its path, so the path is inset by half the width to keep the line
// inside the bounds. With s = 1 and a 40-wide cell it runs from 0.5 to 39.5, and the fill covers 1
// to 39 without overlapping it.
void MotionDetectionCell::draw(Canvas& c) {
  const double s = m_strokeSize, w = bounds().width(), h = bounds().height();
  if (s > 0) c.strokeRect({s / 2, s / 2, w - s, h - s}, m_strokeColor, s);
  c.fillRect({s, s, w - 2 * s, h - 2 * s}, m_backgroundColor);
}

// A mode other than 0, 1 or 3 keeps the state and only sets the matching colour again.
void MotionDetectionCell::applyMode() {
  if (m_mode == kModeToggle)
    setActivation(!m_beTouched);
  else if (m_mode == kModeOn)
    setActivation(true);
  else if (m_mode == kModeOff)
    setActivation(false);
  else
    setActivation(m_beTouched);
}

void MotionDetectionCell::touchesBegan(const Touches&) {
  applyMode();
  // Marks this touch as already applied; otherwise, in toggle mode, each later move would flip the
  // cell again.
  m_moveThrough = true;
}

void MotionDetectionCell::touchesMoved(const Touches&) {
  if (m_moveThrough) return;
  applyMode();
  m_moveThrough = true;
}

void MotionDetectionCell::touchesEnded(const Touches&) {
  m_moveThrough = false;
}

// ---- grid ----

MotionDetectionView::MotionDetectionView(Rect frame, int32_t columns, int32_t rows)
    : View(frame), m_Wnum(columns), m_Hnum(rows) {
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(true);
}

void MotionDetectionView::rebuildMDViewWithWnum(int32_t columns, int32_t rows,
                                                const std::optional<std::vector<std::string>>& mask) {
  m_Wnum = columns;
  m_Hnum = rows;
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  // Without a new mask the last one given stays and is applied again by index, so changes made by
  // finger since then are lost.
  if (mask) m_orgMaskArray = mask;
  createCells();
}

void MotionDetectionView::createCells() {
  // The size built is the size kept, so the values given back match the cells shown.
  const auto size = motion_mask::builtSize(m_Wnum, m_Hnum);
  m_Wnum = size.columns;
  m_Hnum = size.rows;
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  // Zero columns or rows give a count of 0, so the loop, with its division by size.columns, is not
  // entered.
  const int32_t count = size.columns * size.rows;
  for (int32_t index = 0; index < count; ++index) {
    auto cell = std::make_shared<MotionDetectionCell>(motion_mask::cellFrame(bounds().size, size, index));
    // True for the first cell of each row, and so for index 0: the border and drag colour are set
    // before the first cell uses them. Later rows set the same values again.
    if (index % size.columns == 0) {
      m_borderWidth = 1;
      m_borderColor = Color::clear();
      m_regionSelectedColor = cell->highlightColor();
    }
    cell->setIndex(index);
    cell->setCellMode(m_cellMode);
    cell->setStrokeColor(m_borderColor);
    cell->setStrokeSize(m_borderWidth);
    // A mask shorter than the grid leaves the cells it does not reach off.
    if (m_orgMaskArray && static_cast<size_t>(index) < m_orgMaskArray->size())
      cell->setActivation(stateOn((*m_orgMaskArray)[static_cast<size_t>(index)]));
    addSubview(cell);
  }
  // The outer border is twice a cell's stroke, 2 once cells exist. With no cells m_borderWidth
  // keeps its earlier value, which is 0 on a new view.
  layer().borderWidth = m_borderWidth * 2;
  layer().borderColor = m_borderColor;
}

// The drag rectangle is a subview too while a touch runs, so the cast is what keeps it out of the
// list.
std::vector<std::shared_ptr<MotionDetectionCell>> MotionDetectionView::cells() const {
  std::vector<std::shared_ptr<MotionDetectionCell>> out;
  for (const auto& v : subviews())
    if (auto c = std::dynamic_pointer_cast<MotionDetectionCell>(v)) out.push_back(c);
  return out;
}

void MotionDetectionView::resetAll() {
  for (const auto& c : cells()) c->setActivation(false);
}

void MotionDetectionView::enableAll() {
  for (const auto& c : cells()) c->setActivation(true);
}

// The mode matters only to a cell's own touch handlers; the grid's taps and drags go through
// setChangedCellInRect, which does not look at it.
void MotionDetectionView::setMode(int64_t mode) {
  if (m_cellMode == mode) return;
  m_cellMode = mode;
  for (const auto& c : cells()) c->setCellMode(mode);
}

// Places each state by the cell's index, not by subview order, and leaves "0" where no cell
// exists. Before the first build the size -1 x -1 still gives nine "0" texts.
std::vector<std::string> MotionDetectionView::getMDAllValues() const {
  const auto size = motion_mask::builtSize(m_Wnum, m_Hnum);
  std::vector<std::string> out(static_cast<size_t>(size.columns) * static_cast<size_t>(size.rows), "0");
  for (const auto& c : cells())
    if (c->index() >= 0 && static_cast<size_t>(c->index()) < out.size())
      out[static_cast<size_t>(c->index())] = c->getActivation() ? "1" : "0";
  return out;
}

// A rectangle without area counts as a tap and toggles what it meets; one with area only switches
// on.
void MotionDetectionView::setChangedCellInRect(const Rect& r) {
  const bool area = r.width() != 0 && r.height() != 0;
  for (const auto& c : cells())
    if (motion_mask::meets(c->frame(), r)) c->setActivation(area ? true : !c->getActivation());
}

std::shared_ptr<View> MotionDetectionView::currentRegion() const {
  return m_touchBegin && !m_regionViews.empty() ? m_regionViews.back() : nullptr;
}

// Touches that land on a cell are redirected to the grid, so that one object sees the whole drag
// across cells. The view really hit is remembered in m_viewTouched. shared_from_this needs the
// grid to be owned by a shared_ptr.
std::shared_ptr<View> MotionDetectionView::hitTest(Point p) {
  auto hit = View::hitTest(p);
  m_viewTouched = hit;
  if (hit && (hit.get() == this || hit->isDescendantOfView(this))) return shared_from_this();
  return hit;
}

void MotionDetectionView::touchesBegan(const Touches& t) {
  // A second touch that begins during a sequence is ignored, so the first start point and
  // rectangle stay in force.
  if (m_touchBegin || t.empty()) return;
  m_touchBegin = true;
  const Point p = t.front().locationInView(this);
  auto region = std::make_shared<View>(Rect{p.x, p.y, 0, 0});
  region->setBackgroundColor(m_regionSelectedColor);
  region->setUserInteractionEnabled(false);
  addSubview(region);
  // Only the current rectangle is ever used; earlier ones are not kept.
  m_regionViews.assign(1, region);
  m_regionOrgPoints.clear();
  m_regionOrgPoints.push_back(p);
}

void MotionDetectionView::touchesMoved(const Touches& t) {
  if (!m_touchBegin || t.empty() || m_regionViews.empty()) return;
  // Measured from the first point each time, not from the previous move, so dragging back towards
  // the start shrinks the rectangle. Cells change only at the lift.
  m_regionViews.back()->setFrame(motion_mask::dragRect(m_regionOrgPoints.back(), t.front().locationInView(this)));
  m_regionViews.back()->setNeedsDisplay();
}

void MotionDetectionView::touchesEnded(const Touches& t) {
  if (!m_touchBegin || m_regionViews.empty()) return;
  m_touchBegin = false;
  auto region = m_regionViews.back();
  region->removeFromSuperview();
  const Rect f = region->frame();
  // A touch that never moved still has its zero-size rectangle at the touch point, which toggles
  // the cell there. When dragRect has returned the empty rectangle at 0, 0, the lift point is used
  // instead.
  if (f.origin.x != 0 || f.origin.y != 0) {
    setChangedCellInRect(f);
  } else if (!t.empty()) {
    const Point p = t.front().locationInView(this);
    setChangedCellInRect({p.x, p.y, 0, 0});
  }
}

void MotionDetectionView::touchesCancelled(const Touches&) {
  // A cancelled sequence ends here and changes nothing, so the next touch starts afresh.
  if (!m_touchBegin) return;
  // Clearing the flag also makes currentRegion return null, although m_regionViews still holds the
  // removed view.
  m_touchBegin = false;
  if (!m_regionViews.empty()) m_regionViews.back()->removeFromSuperview();
}
