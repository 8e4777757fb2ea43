/*
 * Holds the choice made on row wheels or a date picker, and draws each as text over a highlighted
 * band. PickerView asks its data source for counts whenever it needs them and stores only the
 * selected row of each component. In both classes a change from code goes through one setter, and
 * the user's variant calls that setter and then reports the change.
 */
#include "platform/ui/PickerView.h"

#include <ctime>

#include "platform/ui/Canvas.h"

namespace platform::ui {

double PickerViewDelegate::widthForComponent(PickerView& p, int64_t) {
  // Components share the width equally, 320 over two giving 160 each; the minimum of one avoids
  // dividing by zero.
  int64_t n = std::max<int64_t>(1, p.numberOfComponents());
  return p.bounds().width() / static_cast<double>(n);
}

int64_t PickerView::numberOfComponents() const {
  auto ds = dataSource_.lock();
  return ds ? std::max<int64_t>(0, ds->numberOfComponentsInPickerView(const_cast<PickerView&>(*this))) : 0;
}

int64_t PickerView::numberOfRowsInComponent(int64_t component) const {
  auto ds = dataSource_.lock();
  if (!ds || component < 0 || component >= numberOfComponents()) return 0;
  return std::max<int64_t>(0, ds->numberOfRowsInComponent(const_cast<PickerView&>(*this), component));
}

// Selections that still fit are kept: row 7 of a component now holding 5 rows becomes 4. An empty
// component stores 0.
void PickerView::reloadAllComponents() {
  selected_.resize(static_cast<size_t>(numberOfComponents()), 0);
  for (size_t c = 0; c < selected_.size(); ++c)
    selected_[c] = std::clamp<int64_t>(selected_[c], 0, std::max<int64_t>(0, numberOfRowsInComponent(int64_t(c)) - 1));
}

bool PickerView::selectRow(int64_t row, int64_t component, bool) {
  if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
  // selected_ may lag behind the data source. The row check above has already proved the component
  // valid, so after this the index is in range.
  if (selected_.size() < static_cast<size_t>(numberOfComponents())) reloadAllComponents();
  selected_[static_cast<size_t>(component)] = row;
  return true;
}

int64_t PickerView::selectedRowInComponent(int64_t component) const {
  // Before any reload the first row counts as selected; -1 means no rows or no such component.
  if (component < 0 || static_cast<size_t>(component) >= selected_.size())
    return numberOfRowsInComponent(component) > 0 ? 0 : -1;
  return selected_[static_cast<size_t>(component)];
}

bool PickerView::userSelectRow(int64_t row, int64_t component) {
  if (!selectRow(row, component, true)) return false;
  // The delegate may release the picker during its call.
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->didSelectRow(*this, row, component);
  return true;
}

void PickerView::draw(Canvas& c) {
  auto d = delegate_.lock();
  int64_t n = numberOfComponents();
  double h = bounds().height(), x = 0;
  c.fillRect({0, h / 2 - 18, bounds().width(), 36}, Color::rgba(0.9, 0.93, 0.97, 1));
  for (int64_t comp = 0; comp < n; ++comp) {
    double w = d ? d->widthForComponent(*this, comp) : bounds().width() / double(n);
    int64_t sel = selectedRowInComponent(comp);
    // Draws up to two rows either side of the selection, each 36 high. At a height of 216 the
    // selected row starts at 90 and the one above it at 54.
    for (int64_t off = -2; off <= 2; ++off) {
      int64_t row = sel + off;
      if (row < 0 || row >= numberOfRowsInComponent(comp)) continue;
      std::string t = d ? d->titleForRow(*this, row, comp) : std::to_string(row);
      c.drawText(t, {x, h / 2 - 18 + 36.0 * double(off), w, 36}, Font::systemFont(off == 0 ? 21 : 17),
                 off == 0 ? Color::black() : Color::gray(), TextAlignment::Center, 1);
    }
    x += w;
  }
}

std::string PickerView::describe() const {
  std::string d = "selected=[";
  for (size_t i = 0; i < selected_.size(); ++i) d += (i ? "," : "") + std::to_string(selected_[i]);
  return d + "]";
}

// The maximum is applied last, so it wins if the limits cross.
void DatePicker::setDate(Clock::time_point d, bool) {
  if (min_ && d < *min_) d = *min_;
  if (max_ && d > *max_) d = *max_;
  date_ = d;
}

void DatePicker::userSetDate(Clock::time_point d) {
  setDate(d);
  // Sent even when the limits leave the date as it was.
  sendActionsForControlEvents(ValueChanged);
}

void DatePicker::draw(Canvas& c) {
  std::time_t t = Clock::to_time_t(date_);
  std::tm tm{};
  // The text shows UTC, whatever the device's time zone.
  gmtime_r(&t, &tm);
  char buf[64];
  const char* fmt = mode_ == DatePickerMode::Time   ? "%H:%M"
                    : mode_ == DatePickerMode::Date ? "%Y-%m-%d"
                                                    : "%Y-%m-%d %H:%M";
  std::strftime(buf, sizeof buf, fmt, &tm);
  double h = bounds().height();
  c.fillRect({0, h / 2 - 18, bounds().width(), 36}, Color::rgba(0.9, 0.93, 0.97, 1));
  c.drawText(buf, {0, h / 2 - 18, bounds().width(), 36}, Font::systemFont(21), Color::black(), TextAlignment::Center,
             1);
}

}  // namespace platform::ui
