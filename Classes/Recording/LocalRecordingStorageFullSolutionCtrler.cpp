/*
 * Shows a short list of choices, keeps the picked code in _solutionType and compares it with
 * _prevSolutionType to tell whether something is unsaved. With a configuration, a pick fades in
 * the panel, apply() sends a private copy through TessaraGlobalHandler, and the answer comes back
 * in onRecordingDidReceiveData, which on success calls the handler and pops the page. Backing out
 * goes through clickBack() or cancel(), which may raise a question answered in
 * alertViewClickedButtonAtIndex. The object must be owned by a shared_ptr, because its callbacks
 * and delegates are weak pointers made from shared_from_this().
 */
#include "LocalRecordingStorageFullSolutionCtrler.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/myUIString.h"
#include "LRConnectionFailedView.h"
#include "LocalRecordingTypeCtrler.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// The index is the policy code stored in the volume, so the order must stay: row 1,
// "stop_recording", is code 1.
const char* const kPolicies[] = {"continue_and_overwrite", "stop_recording"};
// Codes here are one higher than the index: the entry at index 2 has code 3, and code 0 matches no
// row.
const char* const kThresholds[] = {"LR_STORAGE_FULL_SOLUTION_NO_NOTIFY_ME", "LR_STORAGE_FULL_SOLUTION_FULL",
                                   "LR_STORAGE_FULL_SOLUTION_REMAIN_3_DAYS", "LR_STORAGE_FULL_SOLUTION_REMAIN_1_WEEK"};

// A configuration of its own, volume included, so a change to it leaves the original as it was.
std::shared_ptr<LocalRecordingConfig> copyOf(const std::shared_ptr<LocalRecordingConfig>& c) {
  // Both c and its volume are dereferenced, so neither may be null.
  auto copy = std::make_shared<LocalRecordingConfig>(*c);
  copy->setVolume(std::make_shared<Volume>(*c->getVolume()));
  return copy;
}

}  // namespace

// isLocalRecording tests _lrConfig and not the parameter, which has been moved from by then. This
// relies on _lrConfig being declared before isLocalRecording, since members are initialised in
// declaration order.
LocalRecordingStorageFullSolutionCtrler::LocalRecordingStorageFullSolutionCtrler(
    std::shared_ptr<LocalRecordingConfig> config, uint64_t type, Handler handler)
    : BaseTableViewController(TableViewStyle::Grouped),
      _solutionType(type),
      _prevSolutionType(type),
      _lrConfig(std::move(config)),
      isLocalRecording(_lrConfig != nullptr),
      _onSelectStopHandler(std::move(handler)) {}

std::shared_ptr<LocalRecordingStorageFullSolutionCtrler> LocalRecordingStorageFullSolutionCtrler::initWithConfig(
    std::shared_ptr<LocalRecordingConfig> config, uint64_t type, Handler handler) {
  return std::make_shared<LocalRecordingStorageFullSolutionCtrler>(std::move(config), type, std::move(handler));
}

void LocalRecordingStorageFullSolutionCtrler::viewDidLoad() {
  BaseTableViewController::viewDidLoad();
  setTitle(localizedString("recording_policy"));
  if (!isLocalRecording) return;
  // The page owns the panel, so a strong pointer in the panel's callback would form a cycle and
  // keep the page alive after it is popped.
  std::weak_ptr<LocalRecordingStorageFullSolutionCtrler> weak =
      std::static_pointer_cast<LocalRecordingStorageFullSolutionCtrler>(shared_from_this());
  const std::string cancelTitle = localizedString("cancel");
  _controlPanel = ControlPanel::initWithButtonTitle({cancelTitle, localizedString("apply")},
                                                    [weak, cancelTitle](const std::string& title) {
                                                      auto s = weak.lock();
                                                      if (!s) return;
                                                      // The panel reports a button by its title, so the
                                                      // test uses the very string the button was made
                                                      // with. Any other title counts as apply.
                                                      if (title == cancelTitle)
                                                        s->cancel();
                                                      else
                                                        s->apply();
                                                    });
}

void LocalRecordingStorageFullSolutionCtrler::viewDidAppear(bool) {
  appeared_ = true;
  showPanelIfModified();
}

// With a navigation controller the panel sits in that controller's view, not in this page's, so it
// has to be faded out here or it would stay over the next page.
void LocalRecordingStorageFullSolutionCtrler::viewWillDisappear(bool) {
  appeared_ = false;
  if (_controlPanel) _controlPanel->fadeOut();
}

// Brings the panel in line with isModified() after each pick and on appearing. Starting from code
// 0, picking row 1 shows it and picking row 0 again hides it.
void LocalRecordingStorageFullSolutionCtrler::showPanelIfModified() {
  if (!_controlPanel) return;
  if (!isModified()) {
    _controlPanel->fadeOut();
    return;
  }
  if (!appeared_) return;
  auto nav = navigationController();
  auto host = nav ? nav->view() : view();
  if (host && !_controlPanel->isShow()) _controlPanel->fadeIn(host);
}

int64_t LocalRecordingStorageFullSolutionCtrler::numberOfRowsInSection(TableView&, int64_t) {
  return isLocalRecording ? 2 : 4;
}

std::optional<std::string> LocalRecordingStorageFullSolutionCtrler::titleForHeaderInSection(TableView&, int64_t) {
  return localizedString("when_storage_full");
}

std::optional<std::string> LocalRecordingStorageFullSolutionCtrler::titleForFooterInSection(TableView&, int64_t) {
  if (isLocalRecording) return std::nullopt;
  return localizedString("LR_STORAGE_FULL_SOLUTION_DESCRIPTION");
}

double LocalRecordingStorageFullSolutionCtrler::heightForFooterInSection(TableView& tv, int64_t section) {
  const auto text = titleForFooterInSection(tv, section);
  if (!text) return 0.01;
  // The font and margins must match viewForFooterInSection: 15 on each side make the 30, 8 above
  // and below make the 16. In a table 320 wide the text wraps at 290.
  return UILabel_AutoHeight::heightForFont(Font::systemFont(13), static_cast<float>(tv.bounds().width() - 30), *text) +
         16;
}

std::shared_ptr<View> LocalRecordingStorageFullSolutionCtrler::viewForFooterInSection(TableView& tv, int64_t section) {
  const auto text = titleForFooterInSection(tv, section);
  if (!text) return nullptr;
  // The description wraps inside the table's width.
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), heightForFooterInSection(tv, section)});
  // Taking 16 off the footer's height gives back the measured text height.
  auto label = std::make_shared<Label>(Rect{15, 8, tv.bounds().width() - 30, footer->frame().height() - 16});
  label->setFont(Font::systemFont(13));
  label->setNumberOfLines(0);
  label->setTextColor(Color::darkGray());
  label->setText(*text);
  footer->addSubview(label);
  return footer;
}

std::shared_ptr<TableViewCell> LocalRecordingStorageFullSolutionCtrler::cellForRowAtIndexPath(TableView& tv,
                                                                                             const IndexPath& ip) {
  // The two modes mark the choice differently, one in the text and one with the accessory, so each
  // has its own pool of reusable cells.
  const char* id = isLocalRecording ? "Cell" : "SolutionCell";
  auto cell = tv.dequeueReusableCellWithIdentifier(id);
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
  if (isLocalRecording) {
    // The clamp only keeps the array index in range; the comparison below uses the row as given.
    const auto row = static_cast<size_t>(std::clamp<int64_t>(ip.row, 0, 1));
    const bool chosen = static_cast<uint64_t>(ip.row) == _solutionType;
    cell->textLabel()->setText(markedChoiceText(localizedString(kPolicies[row]), chosen));
    if (chosen) _lastSelectedCell = cell;
    return cell;
  }
  const auto row = static_cast<size_t>(std::clamp<int64_t>(ip.row, 0, 3));
  cell->textLabel()->setText(localizedString(kThresholds[row]));
  const bool chosen = static_cast<uint64_t>(ip.row) + 1 == _solutionType;
  // Set for unchosen rows too, because a reused cell may still carry another row's checkmark.
  cell->setAccessoryType(chosen ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
  cell->setSelectionStyle(chosen ? TableViewCellSelectionStyle::None : TableViewCellSelectionStyle::Blue);
  if (chosen) _lastSelectedCell = cell;
  return cell;
}

void LocalRecordingStorageFullSolutionCtrler::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, false);
  if (ip.row < 0 || ip.row >= numberOfRowsInSection(tv, 0)) return;
  // Row 2 of the thresholds gives code 3, while row 1 of the policies gives code 1.
  const uint64_t code = static_cast<uint64_t>(isLocalRecording ? ip.row : ip.row + 1);
  if (code == _solutionType) return;
  _solutionType = code;
  tv.reloadData();
  if (isLocalRecording) showPanelIfModified();
}

void LocalRecordingStorageFullSolutionCtrler::apply() {
  if (!_lrConfig) return;
  // Only the copy gets the new policy here; _lrConfig keeps the old one while the answer is
  // pending.
  sent_ = copyOf(_lrConfig);
  sent_->getVolume()->setFullPolicy(_solutionType);
  send();
  if (_controlPanel) _controlPanel->fadeOut();
}

// Also the retry of the failure sheet: it sends sent_ again as it stands, and does nothing before
// the first apply().
void LocalRecordingStorageFullSolutionCtrler::send() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !sent_) return;
  hub->setRecordingService(std::vector<std::shared_ptr<LocalRecordingConfig>>{sent_}, 1,
                           std::weak_ptr<RecordingDelegate>(
                               std::static_pointer_cast<LocalRecordingStorageFullSolutionCtrler>(shared_from_this())));
}

// With a handler the old code is reported and the page pops without a question. Without one the
// question is asked, and since only clickBack() sets willPopViewController, confirming restores
// the old choice but stays on the page.
void LocalRecordingStorageFullSolutionCtrler::cancel() {
  if (!_onSelectStopHandler) {
    askCancelQuestion();
    return;
  }
  _onSelectStopHandler(_prevSolutionType);
  leave();
}

void LocalRecordingStorageFullSolutionCtrler::clickBack() {
  if (!isModified()) {
    if (_onSelectStopHandler) _onSelectStopHandler(_prevSolutionType);
    leave();
    return;
  }
  willPopViewController = true;
  askCancelQuestion();
}

void LocalRecordingStorageFullSolutionCtrler::askCancelQuestion() {
  myUIString::sharedInstance()->errorAlert(
      "", localizedString("IPCAMSETTING_MSG_CANCEL_APPLY"),
      std::weak_ptr<AlertViewDelegate>(
          std::static_pointer_cast<LocalRecordingStorageFullSolutionCtrler>(shared_from_this())),
      kTagCancelQuestion);
}

void LocalRecordingStorageFullSolutionCtrler::leave() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void LocalRecordingStorageFullSolutionCtrler::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() != kTagCancelQuestion) return;
  alert.dismissWithClickedButtonIndex(index, true);
  // Read and cleared before the index is tested, so a declined question can't make a later one
  // from cancel() pop the page.
  const bool leaving = willPopViewController;
  willPopViewController = false;
  if (_controlPanel) _controlPanel->fadeOut();
  // Only button 1 discards the change; another button leaves _solutionType as picked.
  if (index != 1) return;
  _solutionType = _prevSolutionType;
  if (auto tv = tableView()) tv->reloadData();
  if (leaving) leave();
}

void LocalRecordingStorageFullSolutionCtrler::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event == 256) {
    // The picked code becomes the baseline first, so isModified() is already false when the
    // handler runs.
    _prevSolutionType = _solutionType;
    // The camera took it: now the shared configuration (and the settings page) shows it.
    if (_lrConfig) _lrConfig->getVolume()->setFullPolicy(_solutionType);
    if (_onSelectStopHandler) _onSelectStopHandler(_solutionType);
    leave();
  } else if (data.event == 257) {
    std::weak_ptr<LocalRecordingStorageFullSolutionCtrler> weak =
        std::static_pointer_cast<LocalRecordingStorageFullSolutionCtrler>(shared_from_this());
    // failedViews_ keeps the sheet inside this object, so its retry callback holds the page weakly
    // to avoid a cycle.
    failedViews_.push_back(LRConnectionFailedView::showOn(*this, [weak] {
      if (auto s = weak.lock()) s->send();
    }));
  }
}
