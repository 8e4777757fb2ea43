#pragma once
// A day picker shown the way the system allows (alert controller, action sheet or popover), kept
// within its earliest and latest days, that tells its delegate the chosen day as seconds since
// 1970 (local midnight).
#include <chrono>
#include <memory>
#include <optional>

#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/ViewController.h"

class tessaraDatePickerDelegate {
 public:
  virtual ~tessaraDatePickerDelegate() = default;
  virtual void dateDoneClick(double /*secondsSince1970*/) {}
  virtual void dateCacnelClick() {}
};

class tessaraDatePicker : public std::enable_shared_from_this<tessaraDatePicker> {
 public:
  using Date = platform::ui::DatePicker::Clock::time_point;

  tessaraDatePicker(std::weak_ptr<platform::ui::ViewController> viewCtrler,
                    std::weak_ptr<tessaraDatePickerDelegate> delegate);
  static std::shared_ptr<tessaraDatePicker> initWithViewController(
      std::weak_ptr<platform::ui::ViewController> viewCtrler, std::weak_ptr<tessaraDatePickerDelegate> delegate) {
    auto picker = std::make_shared<tessaraDatePicker>(std::move(viewCtrler), std::move(delegate));
    picker->ensureToolbar();
    return picker;
  }

  std::optional<Date> maximumDate() const { return maximumDate_; }
  void setMaximumDate(std::optional<Date> d) { maximumDate_ = d; }
  std::optional<Date> minimumDate() const { return minimumDate_; }
  void setMinimumDate(std::optional<Date> d) { minimumDate_ = d; }

  void showDatePicker();
  std::shared_ptr<platform::ui::Toolbar> buildUIToolbar();
  void dateDoneClick();
  // Closes the picker; the delegate is told nothing.
  void dateCacnelClick();
  // The same date reduced to its day: local midnight of the current calendar.
  static Date parseDateFormate(Date date);

  // What is on screen, for tests and renderers.
  const std::shared_ptr<platform::ui::DatePicker>& datePicker() const { return datePicker_; }
  const std::shared_ptr<platform::ui::AlertController>& alertController() const { return alert_; }
  const std::shared_ptr<platform::ui::ActionSheet>& actionSheet() const { return aac_; }
  const std::shared_ptr<platform::ui::PopoverController>& popoverController() const { return popoverController_; }
  // Where the version-8 popover points, in the presenting view.
  platform::ui::Rect popoverSourceRect() const { return sourceRect_; }

 private:
  bool beforeVersion8() const;
  void ensureToolbar();
  void closeContainers();
  void releasePicker();

  std::shared_ptr<platform::ui::DatePicker> datePicker_;
  std::shared_ptr<platform::ui::ActionSheet> aac_;
  std::shared_ptr<platform::ui::Toolbar> toolbar_;
  std::shared_ptr<platform::ui::PopoverController> popoverController_;
  std::shared_ptr<platform::ui::AlertController> alert_;
  std::weak_ptr<platform::ui::ViewController> viewCtrler_;
  std::weak_ptr<tessaraDatePickerDelegate> delegate_;
  std::optional<Date> maximumDate_;
  std::optional<Date> minimumDate_;
  platform::ui::Rect sourceRect_;
};
