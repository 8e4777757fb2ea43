/*
 * Shows two time-of-day pickers side by side and converts between their dates and schedule texts.
 * A text set from outside goes through parseTime to seconds and on to a picker date; reading goes
 * back through formatTime, unless an unreadable text is still held, which then wins. Turning a
 * picker drops its held text before the delegate hears of it.
 */
#include "ScheduleDurationView.h"

#include <cstdio>

#include "platform/foundation/Localization.h"

using namespace platform::ui;

std::shared_ptr<ScheduleDurationView> ScheduleDurationView::create() {
  return std::make_shared<ScheduleDurationView>(Rect{0, 0, 600, 300});
}

ScheduleDurationView::ScheduleDurationView(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  const double half = frame.width() / 2;
  m_label_From = std::make_shared<Label>(Rect{0, 0, half - 10, 30});
  m_label_To = std::make_shared<Label>(Rect{half, 0, half - 10, 30});
  m_label_From->setText(platform::localizedString("SCHEDULE_DURATION_FROM"));
  m_label_To->setText(platform::localizedString("SCHEDULE_DURATION_TO"));
  m_picker_From = std::make_shared<DatePicker>(Rect{0, 40, half - 10, 200});
  m_picker_To = std::make_shared<DatePicker>(Rect{half, 40, half - 10, 200});
  m_picker_From->setTestId("schedule-from");
  m_picker_To->setTestId("schedule-to");
  for (auto& p : {m_picker_From, m_picker_To}) {
    p->setMode(DatePickerMode::Time);
    p->setDate(dateOf(0));
    p->addTarget(
        this,
        [this](Control& c) {
          if (auto* picker = dynamic_cast<DatePicker*>(&c)) dateChanged(*picker);
        },
        ValueChanged);
    addSubview(p);
  }
  for (auto& l : {m_label_From, m_label_To}) {
    l->setTextColor(Color::darkGray());
    addSubview(l);
  }
}

// Repeats the constructor's geometry for the current width, so the two must change together: at
// 600 wide the columns start at 0 and 300 and are 290 wide.
void ScheduleDurationView::layoutSubviews() {
  View::layoutSubviews();
  const double half = bounds().width() / 2;
  m_label_From->setFrame({0, 0, half - 10, 30});
  m_label_To->setFrame({half, 0, half - 10, 30});
  m_picker_From->setFrame({0, 40, half - 10, 200});
  m_picker_To->setFrame({half, 40, half - 10, 200});
}

std::optional<int> ScheduleDurationView::parseTime(const std::string& text) {
  int fields[3] = {0, 0, 0};
  size_t i = 0;
  for (int f = 0; f < 3; ++f) {
    if (f > 0) {
      if (i >= text.size() || text[i] != ':') return std::nullopt;
      ++i;
    }
    int digits = 0;
    // At most two digits are taken per field, so in "123:00:00" the 3 stands where a colon must be
    // and the text is refused. "7:5:9" gives 7 * 3600 + 5 * 60 + 9 = 25509.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 2) {
      fields[f] = fields[f] * 10 + (text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  if (i != text.size() || fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

std::string ScheduleDurationView::formatTime(int secondsOfDay) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secondsOfDay / 3600 % 24, secondsOfDay / 60 % 60, secondsOfDay % 60);
  return buf;
}

ScheduleDurationView::Clock::time_point ScheduleDurationView::dateOf(int secondsOfDay) {
  return Clock::time_point(std::chrono::seconds(secondsOfDay));
}

int ScheduleDurationView::secondsOfDayOf(Clock::time_point date) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
  // The remainder of a negative count is negative, so a day is added before the second remainder:
  // -1 becomes 86399, which is 23:59:59.
  return static_cast<int>(((s % 86400) + 86400) % 86400);
}

std::string ScheduleDurationView::textOf(const DatePicker& picker, const std::optional<std::string>& unread) {
  return unread ? *unread : formatTime(secondsOfDayOf(picker.date()));
}

void ScheduleDurationView::setText(DatePicker& picker, std::optional<std::string>& unread, const std::string& text) {
  const auto seconds = parseTime(text);
  // An unreadable text still moves the picker, to midnight, so no earlier time stays on show.
  picker.setDate(dateOf(seconds.value_or(0)));
  if (seconds)
    unread.reset();
  else
    unread = text;
}

void ScheduleDurationView::dateChanged(DatePicker& picker) {
  // The held text goes first, so a delegate reading the times in its callback gets the turned
  // picker's time.
  if (&picker == m_picker_From.get()) fromText_.reset();
  if (&picker == m_picker_To.get()) toText_.reset();
  if (auto d = delegate.lock()) d->onDurationChanged();
}
