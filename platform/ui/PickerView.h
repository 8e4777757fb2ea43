#pragma once
// Wheels of rows in one or more components (the two-column picker), and the date picker.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace platform::ui {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int64_t numberOfComponentsInPickerView(PickerView&) { return 1; }
  virtual int64_t numberOfRowsInComponent(PickerView&, int64_t /*component*/) { return 0; }
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::string titleForRow(PickerView&, int64_t /*row*/, int64_t /*component*/) { return {}; }
  virtual void didSelectRow(PickerView&, int64_t /*row*/, int64_t /*component*/) {}
  virtual double widthForComponent(PickerView& p, int64_t component);
};

class PickerView : public View {
 public:
  explicit PickerView(Rect frame = {}) : View(frame) { setBackgroundColor(Color::white()); }
  std::string className() const override { return "PickerView"; }
  std::weak_ptr<PickerViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<PickerViewDataSource> d) { dataSource_ = std::move(d); }
  std::weak_ptr<PickerViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<PickerViewDelegate> d) { delegate_ = std::move(d); }
  int64_t numberOfComponents() const;
  int64_t numberOfRowsInComponent(int64_t component) const;
  void reloadAllComponents();
  // From code: no delegate call. Rows outside the component are refused.
  bool selectRow(int64_t row, int64_t component, bool animated);
  int64_t selectedRowInComponent(int64_t component) const;
  // A user's turn of a wheel to a row: the selection and did-select.
  bool userSelectRow(int64_t row, int64_t component);
  void draw(Canvas& c) override;
  std::string describe() const override;

 private:
  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  std::vector<int64_t> selected_;
};

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

class DatePicker : public Control {
 public:
  using Clock = std::chrono::system_clock;
  explicit DatePicker(Rect frame = {}) : Control(frame), date_(Clock::now()) {}
  std::string className() const override { return "DatePicker"; }
  DatePickerMode mode() const { return mode_; }
  void setMode(DatePickerMode m) { mode_ = m; }
  Clock::time_point date() const { return date_; }
  // From code: no value-changed event; the date is kept within the limits.
  void setDate(Clock::time_point d, bool animated = false);
  std::optional<Clock::time_point> minimumDate() const { return min_; }
  void setMinimumDate(std::optional<Clock::time_point> d) { min_ = d; }
  std::optional<Clock::time_point> maximumDate() const { return max_; }
  void setMaximumDate(std::optional<Clock::time_point> d) { max_ = d; }
  int minuteInterval() const { return minuteInterval_; }
  void setMinuteInterval(int m) { minuteInterval_ = std::max(1, m); }
  // A user's turn of the wheels to a date: kept within the limits, then value-changed.
  void userSetDate(Clock::time_point d);
  void draw(Canvas& c) override;

 private:
  DatePickerMode mode_ = DatePickerMode::DateAndTime;
  Clock::time_point date_;
  std::optional<Clock::time_point> min_, max_;
  int minuteInterval_ = 1;
};

}  // namespace platform::ui
