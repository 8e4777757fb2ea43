/*
 * Offers a recording type and leads on to the event trigger page. A tap stores the row's index and
 * reloads the table, which builds the cell again with its mark worked out from that index. The
 * configuration and the device must be set before "next" is tapped, as they are handed on at that
 * moment.
 */
#include "LocalRecordingTypeCtrler.h"

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "EventTriggerSettingTableViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

std::string markedChoiceText(const std::string& text, bool chosen) {
  return (chosen ? "\u2713 " : "\u2001 ") + text;
}

void LocalRecordingTypeCtrler::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setTitle(localizedString("recording_type"));
  std::weak_ptr<LocalRecordingTypeCtrler> weak = std::static_pointer_cast<LocalRecordingTypeCtrler>(shared_from_this());
  // The action holds the page weakly: a strong pointer kept by the page's own button would keep
  // the page alive. A tap after the page is gone does nothing.
  navigationItem().setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("next"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->next();
      }));
}

std::shared_ptr<TableViewCell> LocalRecordingTypeCtrler::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->textLabel()->setText(markedChoiceText(localizedString("continuous_recording"), selectedRecordingType_ == ip.row));
  return cell;
}

void LocalRecordingTypeCtrler::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  selectedRecordingType_ = ip.row;
  tv.reloadData();
}

void LocalRecordingTypeCtrler::next() {
  auto page = EventTriggerSettingTableViewController::init();
  page->setConfig(config_);
  page->setDevObj(devObj_);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
