/*
 * Holds three pages of the local recording setup: the introduction, the notice that no camera
 * supports it, and the success page. Each fills the picture name and the description lines of
 * SetupViewController in viewDidLoad, and taps on link lines are recognised by their text. From
 * the introduction, the panel button leads to the device choice or to the notice, while the
 * retrieve link asks the hub for cameras and opens the recover tabs when the answer comes.
 */
#include "LRIntroViewController.h"

#include "Classes/Core/ConsentPage.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "LocalRecordingSelectDevice.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// Does nothing when the page is null or the sender is not in a navigation controller, so callers
// need not check what a factory returned.
void push(ViewController& from, const std::shared_ptr<ViewController>& page) {
  if (auto nav = from.navigationController(); nav && page) nav->pushViewController(page, true);
}

// The description line of a tapped row (the picture is row 0), or nothing.
std::string lineOf(const SetupViewController& page, const IndexPath& ip) {
  // Row 0 gives -1 and so an empty string, row 2 gives the second line. The cast to size_t is made
  // only after the range check.
  const int64_t line = ip.row - 1;
  if (line < 0 || line >= static_cast<int64_t>(page.arDescription.size())) return {};
  return page.arDescription[static_cast<size_t>(line)];
}

}  // namespace

// ---- introduction ----

LRIntroViewController::LRIntroViewController()
    : SetupViewController("", "", std::vector<std::string>{localizedString("start")}) {}

void LRIntroViewController::viewDidLoad() {
  SetupViewController::viewDidLoad();
  setTitle(localizedString("local_recording"));
  // The page owns this button through its navigation item, so the handler holds the page weakly to
  // avoid a cycle. Going back here closes the whole navigation controller, as this is where the
  // setup starts.
  std::weak_ptr<ViewController> weak = shared_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock())
          if (auto nav = s->navigationController()) nav->dismissViewControllerAnimated(true);
      }));
  // The three vectors run in parallel, one entry per line, so a line added to one needs an entry
  // in the others. The link lines are the ones with style 2; the EU text has none, so no tap there
  // reaches the retrieve request.
  if (TessaraGlobalHandler::isEUSite()) {
    imageName = "support_model_sd";
    arDescription = {localizedString("sd_intro_title"), localizedString("sd_intro_content")};
    arStyle = std::vector<uint64_t>{1, 0};
    arAlignment = std::vector<uint64_t>{1, 0};
  } else {
    imageName = "support_model_sd_router";
    arDescription = {localizedString("router_intro_title"), localizedString("router_intro_content"),
                     localizedString("router_upgrade_reminding"), localizedString("how_to_upgrade_router_link"),
                     localizedString("retrieve_mode_link")};
    arStyle = std::vector<uint64_t>{1, 0, 0, 2, 2};
    arAlignment = std::vector<uint64_t>{1, 0, 0, 0, 2};
  }
}

// A missing hub is treated like an empty camera list: both lead to the notice page.
void LRIntroViewController::clickPanelButton(int64_t) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool none = !hub || hub->getCameraByRecordingServiceType(2).empty();
  push(*this, none ? makeNoSupportDevicePage() : makeLocalRecordingSelectDevice(0));
}

void LRIntroViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  SetupViewController::didSelectRowAtIndexPath(tv, ip);
  // The how-to link has no page to lead to; only the retrieve link acts.
  if (lineOf(*this, ip) != localizedString("retrieve_mode_link")) return;
  // The answer comes later as event 263 in onRecordingDidReceiveData. The hub is given a weak
  // pointer, so the request does not hold the page.
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->getUnbindedCameraByIsCache(
      false, std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<LRIntroViewController>(shared_from_this())));
}

void LRIntroViewController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event != 263) return;
  pushRecoverTabBar(*this, data);
}

// ---- not supported ----

void NoSupportDeviceViewController::viewDidLoad() {
  SetupViewController::viewDidLoad();
  setTitle(localizedString("local_recording"));
  std::weak_ptr<ViewController> weak = shared_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock())
          if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
      }));
  imageName = "device_no_support_img";
  arDescription = {localizedString("no_local_recording_models"), localizedString("check_support_models")};
  arStyle = std::vector<uint64_t>{0, 2};
  arAlignment = std::vector<uint64_t>{0, 0};
}

void NoSupportDeviceViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  SetupViewController::didSelectRowAtIndexPath(tv, ip);
  if (lineOf(*this, ip) != localizedString("check_support_models")) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto page = HubPages::make("ConsentsViewController");
  if (!page) return;
  page->setTitle(localizedString("local_recording"));
  // The address and panel settings apply only if the page made by name implements ConsentPage; the
  // title is set in either case. Without a hub or a known address the page gets an empty one.
  if (auto* web = dynamic_cast<ConsentPage*>(page.get())) {
    web->setStrUrl(hub ? hub->getURLByType(12, std::nullopt).value_or("") : std::string());
    web->setShowPanel(false);
    web->setHiddenBackOnPad(false);
  }
  push(*this, page);
}

// ---- success ----

LocalRecordingSuccessViewController::LocalRecordingSuccessViewController()
    : SetupViewController("", "", std::vector<std::string>{localizedString("start")}) {}

void LocalRecordingSuccessViewController::viewDidLoad() {
  SetupViewController::viewDidLoad();
  setTitle(localizedString("local_recording"));
  // Pairing is finished, so the way back to the earlier setup pages is taken off the bar; the
  // panel button leads on to the recording tabs.
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(nullptr);
  navigationItem().setRightBarButtonItem(nullptr);
  imageName = "pairing_complete_img";
  arDescription = {localizedString("local_recording_setup_complete")};
  arStyle = std::vector<uint64_t>{0};
  arAlignment = std::vector<uint64_t>{0};
}

void LocalRecordingSuccessViewController::clickPanelButton(int64_t) {
  auto tabs = makeLocalRecordingTabBar(false);
  push(*this, tabs);
}
