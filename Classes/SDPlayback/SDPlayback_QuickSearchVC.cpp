/*
 * Lets the user pick a day and reports the outcome to a weakly held delegate. Loading sets the
 * picker to the current time and sizes the popover, and each appearance rebuilds the two bar
 * buttons. Both buttons end the same way: the delegate is told first, then the presented
 * navigation is dismissed.
 */
#include "SDPlayback_QuickSearchVC.h"

#include <ctime>

#include "SDPlaybackLayouts.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

SDPlayback_QuickSearchVC::SDPlayback_QuickSearchVC(const std::string& nibName) : ViewController(nibName) {
  registerSDPlaybackLayouts();
}

void SDPlayback_QuickSearchVC::viewDidLoad() {
  ViewController::viewDidLoad();
  if (m_datePicker) m_datePicker->setDate(DatePicker::Clock::now());
  // The popover takes the page's own size.
  setPreferredContentSize(view()->bounds().size);
}

void SDPlayback_QuickSearchVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  initWithTitle();
}

void SDPlayback_QuickSearchVC::initWithTitle() {
  navigationItem().setHidesBackButton(true);
  navigationItem().setTitle(platform::localizedString("SD_QUICK_FIND_TITLE"));
  // The page owns its navigation item and so the buttons; a strong pointer in their handlers would
  // form a cycle and the page would never be freed.
  std::weak_ptr<SDPlayback_QuickSearchVC> weak = std::static_pointer_cast<SDPlayback_QuickSearchVC>(shared_from_this());
  auto cancel = std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weak](BarButtonItem&) {
    if (auto self = weak.lock()) self->onCancel();
  });
  // The toolkit has no search system item: a plain item with the same word.
  auto search = std::make_shared<BarButtonItem>("Search", BarButtonItemStyle::Done, [weak](BarButtonItem&) {
    if (auto self = weak.lock()) self->onDone();
  });
  navigationItem().setLeftBarButtonItem(cancel);
  navigationItem().setRightBarButtonItem(search);
}

void SDPlayback_QuickSearchVC::close() {
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

void SDPlayback_QuickSearchVC::onCancel() {
  // The delegate may drop the last outside reference to the page, so this one keeps it alive until
  // close() has run.
  auto keep = shared_from_this();
  if (auto d = m_delegate.lock()) d->SDPlayback_QuickSearch_onCancel(*this);
  close();
}

void SDPlayback_QuickSearchVC::onDone() {
  auto keep = shared_from_this();
  const std::string day = getDateString();
  if (auto d = m_delegate.lock()) d->SDPlayback_QuickSearch_onDone(*this, day);
  close();
}

std::string SDPlayback_QuickSearchVC::getDateString() const {
  // Without a connected picker the result is today.
  const auto when = m_datePicker ? m_datePicker->date() : DatePicker::Clock::now();
  return sdplayback::localDay(when);
}
