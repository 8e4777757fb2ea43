/*
 * Puts a day picker on screen in one of three containers: an alert controller from system version
 * 8 on, otherwise a popover on a tablet or an action sheet on a phone. The buttons of each
 * container lead to the same two methods, one for done and one for cancel. Both close the open
 * container and drop the picker; done also reads the day first and reports it to the delegate.
 * Showing needs a live presenting controller, and the object must be owned by a shared_ptr because
 * the buttons reach it through weak references.
 */
#include "tessaraDatePicker.h"

#include <ctime>
#include <string>

#include "platform/ui/Application.h"

using namespace platform::ui;

tessaraDatePicker::tessaraDatePicker(std::weak_ptr<ViewController> viewCtrler,
                                     std::weak_ptr<tessaraDatePickerDelegate> delegate)
    : viewCtrler_(std::move(viewCtrler)), delegate_(std::move(delegate)) {
  aac_ = std::make_shared<ActionSheet>("", std::weak_ptr<AlertViewDelegate>{}, std::nullopt, std::nullopt,
                                       std::vector<std::string>{});
}

void tessaraDatePicker::ensureToolbar() {
  // Built once the picker is shared, so the bar's items can reach it weakly.
  if (toolbar_) return;
  toolbar_ = buildUIToolbar();
  aac_->addSubview(toolbar_);
}

bool tessaraDatePicker::beforeVersion8() const {
  return Application::shared().systemVersion() < 8;
}

std::shared_ptr<Toolbar> tessaraDatePicker::buildUIToolbar() {
  auto bar = std::make_shared<Toolbar>(Rect{0, 0, 320, 44});
  bar->setBarTintColor(Color::black());
  // The picker owns the bar and the bar its items, so a strong capture here would form a cycle and
  // keep the picker alive. If no shared_ptr owns the object yet, the weak reference is empty and
  // the buttons do nothing.
  std::weak_ptr<tessaraDatePicker> weak = weak_from_this();
  auto done = std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, [weak](BarButtonItem&) {
    if (auto self = weak.lock()) self->dateDoneClick();
  });
  auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, BarButtonItem::Action{});
  auto cancel = std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weak](BarButtonItem&) {
    if (auto self = weak.lock()) self->dateCacnelClick();
  });
  bar->setItems({done, space, cancel});
  bar->sizeToFit();
  return bar;
}

// Goes through the local calendar fields instead of rounding seconds, because midnight depends on
// the time zone: in a UTC zone 133200 (2 January 1970, 13:00) becomes 86400.
tessaraDatePicker::Date tessaraDatePicker::parseDateFormate(Date date) {
  std::time_t t = DatePicker::Clock::to_time_t(date);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // let the calendar decide, so days that change summer time stay right
  return DatePicker::Clock::from_time_t(std::mktime(&local));
}

void tessaraDatePicker::showDatePicker() {
  auto presenter = viewCtrler_.lock();
  if (!presenter) return;
  ensureToolbar();
  releasePicker();  // a second show replaces the picker rather than stacking two
  // Read once, so that the start date and the default latest day are the same instant.
  const auto now = DatePicker::Clock::now();
  datePicker_ = std::make_shared<DatePicker>(Rect{0, 44, 320, 180});
  datePicker_->setMode(DatePickerMode::Date);
  datePicker_->setMinimumDate(minimumDate_);
  datePicker_->setMaximumDate(maximumDate_.value_or(now));
  datePicker_->setDate(now);

  std::weak_ptr<tessaraDatePicker> weak = weak_from_this();
  const bool pad = Application::shared().isPad();
  View* presentingView = presenter->view().get();
  if (!beforeVersion8()) {
    // The twelve line ends in the title give the alert blank height, over which the picker is
    // laid.
    alert_ = std::make_shared<AlertController>(std::string(12, '\n'), "", AlertControllerStyle::ActionSheet);
    auto alertView = alert_->view();
    // "H:|-[datePicker]-|" and "V:|-30-[datePicker]": the standard margin on both sides.
    constexpr double kMargin = 8;
    datePicker_->setFrame({kMargin, 30, alertView->bounds().width() - 2 * kMargin, 180});
    alertView->addSubview(datePicker_);
    alert_->addAction(AlertAction::make("OK", AlertActionStyle::Default, [weak](AlertAction&) {
      if (auto self = weak.lock()) self->dateDoneClick();
    }));
    alert_->addAction(AlertAction::make("Cancel", AlertActionStyle::Default, [weak](AlertAction&) {
      if (auto self = weak.lock()) self->dateCacnelClick();
    }));
    if (pad) {
      alert_->setModalPresentationStyle(ModalPresentationStyle::Popover);
      const Rect b = presentingView->bounds();
      // The middle of the presenting view as a one-point square; a 768 by 1024 view gives 384,
      // 512.
      sourceRect_ = {b.width() / 2, b.height() / 2, 1, 1};
    }
    presenter->presentViewController(alert_, true);
    return;
  }
  if (pad) {
    auto content = std::make_shared<ViewController>();
    content->view()->setFrame({0, 0, 320, 224});
    content->view()->setBackgroundColor(Color::white());
    content->view()->addSubview(toolbar_);
    datePicker_->setFrame({0, 44, 320, 300});
    content->view()->addSubview(datePicker_);
    content->setPreferredContentSize({320, 224});
    popoverController_ = std::make_shared<PopoverController>(content);
    popoverController_->setPopoverContentSize({320, 224});
    const double w = Application::shared().screenBounds().width();
    const double h = Application::shared().screenBounds().height();
    popoverController_->presentPopoverFromRect({w * 2 / 3, h / 3, 1, 1}, presentingView, 0, false);
    return;
  }
  // The sheet lays out its own content when shown, so the bar and picker go in after that.
  aac_->showInView(presentingView);
  aac_->addSubview(toolbar_);
  aac_->addSubview(datePicker_);
  aac_->setBounds({0, 0, 320, 480});
}

void tessaraDatePicker::closeContainers() {
  // The sheet exists from the constructor on, shown or not, so its visibility decides whether
  // there is anything to dismiss; on a tablet the popover was used instead.
  if (beforeVersion8() && aac_->isVisible()) aac_->dismissWithClickedButtonIndex(0, true);
  if (popoverController_) {
    popoverController_->dismissPopoverAnimated(false);
    popoverController_.reset();
  }
  alert_.reset();  // the alert dismissed itself when its action was tapped
}

void tessaraDatePicker::releasePicker() {
  if (!datePicker_) return;
  datePicker_->removeFromSuperview();
  datePicker_.reset();
}

void tessaraDatePicker::dateDoneClick() {
  closeContainers();
  // A second tap finds no picker and returns, so one showing reports at most one day.
  if (!datePicker_) return;
  const Date day = parseDateFormate(datePicker_->date());
  const double seconds = std::chrono::duration<double>(day.time_since_epoch()).count();
  // The picker goes before the delegate is told, so a delegate that shows it again at once keeps
  // its new picker.
  releasePicker();
  if (auto d = delegate_.lock()) d->dateDoneClick(seconds);
}

void tessaraDatePicker::dateCacnelClick() {
  closeContainers();
  releasePicker();
}
