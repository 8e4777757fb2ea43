#pragma once
// The recording schedule's daily start and stop time: two time-of-day pickers read and written as
// ASCII "HH:mm:ss" whatever the device's locale or digits. A text that does not read as a time
// shows 00:00:00 and is handed back unchanged until its picker is turned, so a camera's odd value
// is never rewritten behind the user's back. No order between start and stop is enforced.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"

class ScheduleDurationViewDelegate {
 public:
  virtual ~ScheduleDurationViewDelegate() = default;
  virtual void onDurationChanged() = 0;
};

class ScheduleDurationView : public platform::ui::View {
 public:
  using Clock = platform::ui::DatePicker::Clock;
  // The view as its layout gives it: 600 × 300, captions above the two pickers.
  static std::shared_ptr<ScheduleDurationView> create();
  explicit ScheduleDurationView(platform::ui::Rect frame);
  std::string className() const override { return "ScheduleDurationView"; }

  std::weak_ptr<ScheduleDurationViewDelegate> delegate;

  std::string getFromTimeString() const { return textOf(*m_picker_From, fromText_); }
  std::string getToTimeString() const { return textOf(*m_picker_To, toText_); }
  void setFromTimeString(const std::string& text) { setText(*m_picker_From, fromText_, text); }
  void setToTimeString(const std::string& text) { setText(*m_picker_To, toText_, text); }
  const std::shared_ptr<platform::ui::DatePicker>& pickerFrom() const { return m_picker_From; }
  const std::shared_ptr<platform::ui::DatePicker>& pickerTo() const { return m_picker_To; }

  // Seconds since midnight of an "H:m:s" text of ASCII digits (one or two per field), or none.
  static std::optional<int> parseTime(const std::string& text);
  static std::string formatTime(int secondsOfDay);
  // The picker's date for a time of day (the pickers show their date in UTC).
  static Clock::time_point dateOf(int secondsOfDay);
  static int secondsOfDayOf(Clock::time_point date);

  void dateChanged(platform::ui::DatePicker& picker);
  // Captions above their pickers, side by side in halves of the view's width.
  void layoutSubviews() override;

 private:
  static std::string textOf(const platform::ui::DatePicker& picker, const std::optional<std::string>& unread);
  static void setText(platform::ui::DatePicker& picker, std::optional<std::string>& unread, const std::string& text);

  std::shared_ptr<platform::ui::DatePicker> m_picker_From, m_picker_To;
  std::shared_ptr<platform::ui::Label> m_label_From, m_label_To;
  // The text given when it did not read as a time, until the picker is turned.
  std::optional<std::string> fromText_, toText_;
};
