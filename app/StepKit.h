#pragma once
// What the steps of every flow share: where the hub keeps the lists and pages a step looks for, the
// live page's facts, the way device pages are opened, and the small waits every step is made of.
// (The helpers AppRun.h declares for the older step files are defined with these.)
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppRun.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

class LiveStreamPage;
class LocalDeviceListViewController;
class RemoteDeviceListViewController;

namespace platform::ui {
class TextField;
namespace testing {
class Driver;
}
}  // namespace platform::ui

namespace tessara::app {

inline constexpr auto kSignInDeadline = std::chrono::seconds(30);
inline constexpr auto kFeatureFileDeadline = std::chrono::seconds(20);
inline constexpr auto kFrameDeadline = std::chrono::seconds(40);

// The demo account's entries of the peers settings ("" when absent).
std::string demoSetting(const std::string& key);

// How the run started the application, for a line: "launched through the application delegate"
// and the launch's alert when one was answered.
std::string launched(const AppRun& run);
// A page presented over the screen (a tablet presents the sign-in flow at launch) hides what lies
// under it: the presented page below the controller, or none; as a line's ", under the presented X".
std::shared_ptr<platform::ui::ViewController> presentedPage(const std::shared_ptr<platform::ui::ViewController>& vc);
std::string presentedOver(const AppRun& run);

// Until the feature file the cloud serves is read (bounded): false when it was not in time.
bool waitForFeatureFile(AppRun& run);
// The local list's scan answered and its progress display gone. The scan lists the models the
// feature file lets this application open: a list still empty once that file is read is scanned
// again by its refresh button (which takes taps again only some time after the launch's scan
// began). "" or why not.
std::string waitForLocalScan(AppRun& run, LocalDeviceListViewController& list);
// The web pages of the account pages, the news and the other applications come from the home
// network's cloud and content server, their certificates checked against its CA.
void enableWebPages(AppRun& run);

// The cloud device list on screen: the phone's cloud tab, the tablet's master column.
std::shared_ptr<RemoteDeviceListViewController> cloudList(AppRun& run);
// The live page on top of the navigation device pages open on (phone or tablet), or none.
std::shared_ptr<LiveStreamPage> livePage(AppRun& run);

// What the run reads of the live page on screen: the phone's or the tablet's.
struct LiveFacts {
  std::string className;
  size_t frames = 0;
  int width = 0, height = 0;
  int64_t connType = 0;
};
std::optional<LiveFacts> liveFacts(AppRun& run);

// Keeps a camera's registration at the hub, and so its connection, while a step reads the camera
// as a live page would (the answers go to the hub's record of the camera).
struct CameraKeeper : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

// The device's row in the cloud list on screen (the phone's cloud tab, the tablet's master column),
// touched where it is drawn: "" or why it could not be. The list then asks the cloud about the
// account and opens the device's page of the idiom.
std::string tapDeviceRow(AppRun& run, const platform::Value& device);
// The tablet page bar's button of the code (the cloud list's bar over the device's page beside it),
// touched where it is drawn once the page enabled it: "" or why it could not be.
std::string tapPageBarButton(AppRun& run, int64_t code);
// The page's way back as its bar shows it (the bar's back button, or the page's own left item).
bool tapPageBack(platform::ui::testing::Driver& driver, const std::shared_ptr<platform::ui::NavigationController>& nav);
// Back page by page with the pages' back buttons to the list: the phone's list; on the tablet the
// device's first page beside the list, which a person leaves by touching another row (from a page
// its page bar opened, which shows no back, the bar's live view or status button leads there; a
// content side showing no device's page stays as it is). "" or why the pages did not lead there.
std::string backToListByTouch(AppRun& run);
// The phone's tabs on top again as a person gets there: the bar's back button page by page (a
// wizard left open, a live page, the menu's pages; the menu uncovered beneath the tabs puts them on
// again by its back). "" or why it could not be.
std::string backToTabs(AppRun& run);
// The tablet's master column once it stands: the sign-in's end and the list switch slide the lists
// past each other, and a person looks (and touches) once no slide runs. False when one still runs.
bool waitForMasterToStand(AppRun& run, std::chrono::seconds deadline = std::chrono::seconds(5));
// Back by the pages' back buttons, page by page as a person goes back, until `arrived` holds: a
// progress display is waited out first, a "discard changes?" question is answered with discard, and
// a back that leaves no page after three touches (a page going up a level inside itself counts
// while it does) is a page a person is stuck on. `patience` is how long a touched back may take.
// "" or why the pages did not lead there.
// What backByTouchUntil says when every back was touched but the pages led elsewhere.
inline constexpr const char* kBacksLedElsewhere = "the pages' backs did not lead back";
std::string backByTouchUntil(AppRun& run, const std::shared_ptr<platform::ui::NavigationController>& nav,
                             const std::function<bool()>& arrived, int maxTouches = 12,
                             std::chrono::seconds patience = std::chrono::seconds(2));
// The text field touched where it is drawn (it takes the keyboard), then the text typed into it key
// by key: "" or why it could not be.
std::string typeByTouch(AppRun& run, const std::shared_ptr<platform::ui::TextField>& field, const std::string& text);

// The step shapes. The loop runs for the time: slides and fades end on the loop's clock, and an
// answer that may come is given its time.
void runFor(std::chrono::milliseconds time);
// The window, laid out, is the step's screen.
void drawWindow(AppRun& run);
// Until the navigation's push or pop has ended (bounded; a navigation without its own slide at once).
void endTransition(const std::shared_ptr<platform::ui::NavigationController>& nav);

}  // namespace tessara::app
