#pragma once
// A small bar chart: bar plots fed by a data source over an x/y plot space, with two axes and their
// titles, drawn with cairo. Each plot is vertical (bars rise from its base to each record's tip at
// the record's x location) or horizontal (bars run from its base to each tip along x at the
// record's y location). Sizes of bars are in data units. Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

class BarPlotDataSource {
 public:
  virtual ~BarPlotDataSource() = default;
  virtual size_t numberOfRecordsForPlot(const std::string& plot) = 0;
  // The record's location along the plot's direction axis and its tip along the value axis.
  virtual double barLocation(const std::string& plot, size_t record) = 0;
  virtual double barTip(const std::string& plot, size_t record) = 0;
  virtual Color barFill(const std::string& plot, size_t record) = 0;
};

struct BarPlot {
  std::string identifier;
  bool horizontal = false;
  double base = 0;
  double offset = 0;  // added to each location
  double width = 0.5;  // in data units of the location axis
  Color outline = Color::clear();
};

struct PlotRange {
  double location = 0;
  double length = 1;
};

struct PlotAxis {
  Color color = Color::black();
  double width = 1;
  double majorInterval = 1;
  std::string title;
  double titleLocation = 0;  // along the axis, in data units
  double titleOffset = 0;    // away from the axis, in points
};

class BarPlotView : public View {
 public:
  explicit BarPlotView(Rect frame = {});
  std::string className() const override { return "BarPlotView"; }

  void setDataSource(std::weak_ptr<BarPlotDataSource> d) { dataSource_ = std::move(d); }
  void addPlot(BarPlot p) { plots_.push_back(std::move(p)); }
  const std::vector<BarPlot>& plots() const { return plots_; }
  void setPadding(EdgeInsets p) { padding_ = p; }
  void setXRange(PlotRange r) { x_ = r; }
  void setYRange(PlotRange r) { y_ = r; }
  PlotAxis& xAxis() { return xAxis_; }
  PlotAxis& yAxis() { return yAxis_; }
  void setTitleFont(const Font& f) { titleFont_ = f; }
  // Asks the data source again and redraws.
  void reloadData();
  size_t reloadCount() const { return reloads_; }

  // The plot area (the view less its padding) and a data point in it, in the view's coordinates.
  Rect plotArea() const;
  Point viewPoint(double x, double y) const;
  // A record's bar in the view's coordinates.
  Rect barRect(const BarPlot& plot, size_t record);

  void draw(Canvas& c) override;

 private:
  std::weak_ptr<BarPlotDataSource> dataSource_;
  std::vector<BarPlot> plots_;
  EdgeInsets padding_;
  PlotRange x_, y_;
  PlotAxis xAxis_, yAxis_;
  Font titleFont_ = Font::systemFont(11);
  size_t reloads_ = 0;
};

}  // namespace platform::ui
