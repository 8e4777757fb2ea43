/*
 * Draws bars from a data source, then the two axes and their titles over them. Data values become
 * view coordinates in viewPoint(), which the bars and the axes share, so they stay aligned.
 * Records are asked for anew in each draw and nothing is cached. The source is held weakly, and
 * once it is gone only the axes and titles are drawn.
 */
#include "BarPlotView.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace platform::ui {

BarPlotView::BarPlotView(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
}

void BarPlotView::reloadData() {
  ++reloads_;
  setNeedsDisplay();
}

Rect BarPlotView::plotArea() const {
  const Rect b = bounds();
  return {padding_.left, padding_.top, std::max(0.0, b.width() - padding_.left - padding_.right),
          std::max(0.0, b.height() - padding_.top - padding_.bottom)};
}

// View coordinates grow downward, so y is measured up from the area's bottom edge. With an area
// that starts at x 40 and is 200 wide, and a range of 0 to 10, x = 5 gives 140. Values outside the
// range land outside the area, and a range of length zero maps every value to the area's left or
// bottom edge.
Point BarPlotView::viewPoint(double x, double y) const {
  const Rect a = plotArea();
  const double fx = x_.length != 0 ? (x - x_.location) / x_.length : 0;
  const double fy = y_.length != 0 ? (y - y_.location) / y_.length : 0;
  return {a.x() + fx * a.width(), a.maxY() - fy * a.height()};
}

Rect BarPlotView::barRect(const BarPlot& plot, size_t record) {
  auto ds = dataSource_.lock();
  if (!ds) return {};
  const double loc = ds->barLocation(plot.identifier, record) + plot.offset;
  const double tip = ds->barTip(plot.identifier, record);
  const double half = plot.width / 2;
  Point a, b;
  if (plot.horizontal) {
    a = viewPoint(plot.base, loc - half);
    b = viewPoint(tip, loc + half);
  } else {
    a = viewPoint(loc - half, plot.base);
    b = viewPoint(loc + half, tip);
  }
  // The tip may lie on either side of the base, so the corners are sorted to keep width and height
  // from going negative.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void BarPlotView::draw(Canvas& c) {
  View::draw(c);
  auto ds = dataSource_.lock();
  const Rect area = plotArea();
  if (ds)
    for (const auto& plot : plots_) {
      const size_t n = ds->numberOfRecordsForPlot(plot.identifier);
      for (size_t i = 0; i < n; ++i) {
        // Bars are kept to the plot area: a tip beyond the range draws to its edge.
        Rect r = barRect(plot, i);
        const double x0 = std::max(r.x(), area.x()), y0 = std::max(r.y(), area.y());
        const double x1 = std::min(r.maxX(), area.maxX()), y1 = std::min(r.maxY(), area.maxY());
        if (x1 <= x0 || y1 <= y0) continue;
        r = {x0, y0, x1 - x0, y1 - y0};
        c.fillRect(r, ds->barFill(plot.identifier, i));
        if (plot.outline.a > 0) c.strokeRect(r, plot.outline, 1);
      }
    }
  // The axes cross at the ranges' origins: x along the bottom, y along the left.
  const Point origin = viewPoint(x_.location, y_.location);
  c.line(origin, {area.maxX(), origin.y}, xAxis_.color, xAxis_.width);
  c.line(origin, {origin.x, area.y()}, yAxis_.color, yAxis_.width);
  const Rect b = bounds();
  auto clampRect = [&](Rect r) {
    // The inner max keeps the upper limit from falling below zero when a title is larger than the
    // view; std::clamp needs its limits in order.
    r.origin.x = std::clamp(r.x(), 0.0, std::max(0.0, b.width() - r.width()));
    r.origin.y = std::clamp(r.y(), 0.0, std::max(0.0, b.height() - r.height()));
    return r;
  };
  const double th = titleFont_.lineHeight() + 2;
  if (!xAxis_.title.empty()) {
    const Point p = viewPoint(xAxis_.titleLocation, y_.location);
    c.drawText(xAxis_.title, clampRect({p.x - 40, p.y + xAxis_.titleOffset, 80, th}), titleFont_, xAxis_.color,
               TextAlignment::Center, 1);
  }
  if (!yAxis_.title.empty()) {
    const Point p = viewPoint(x_.location, yAxis_.titleLocation);
    // The box ends titleOffset points left of the axis and is as wide as the left padding, but at
    // least 24.
    const double w = std::max(24.0, padding_.left);
    c.drawText(yAxis_.title, clampRect({p.x - w - yAxis_.titleOffset, p.y - th / 2, w, th}), titleFont_,
               yAxis_.color, TextAlignment::Right, 1);
  }
}

}  // namespace platform::ui
