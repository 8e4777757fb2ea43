#pragma once
// The tessara program's run: the hub built against the servers the home network named, and the
// table of steps it goes through. Each step leaves a screen to render and one line saying what it
// shows; a step that cannot do its part ends the run with one line saying why.
#include <any>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/ResponseRecords.h"
#include "libs/TessaraServiceIntegrator/TSIDelegates.h"
#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

class TessaraGlobalHandler;
class DeviceListViewController;

namespace platform::ui::testing {
class Driver;
}

namespace tessara::app {

// The camera's events and the latest decoded picture.
class CameraWatcher : public TSIIPCamDelegate {
 public:
  void onTSIIPCam(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                  const std::any& param) override;
  void onTSIIPCam(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte) override;
  using TSIIPCamDelegate::onTSIIPCam;
  int64_t lastEvent = -1;
  std::string lastError;
  int64_t connType = 0;
  TSIImage frame;
  size_t frames = 0;
};

// The hub account road's answers, in order.
class AccountAnswers : public TessaraAccountDelegate {
 public:
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override { answers.push_back(data); }
  bool answered() const { return !answers.empty(); }
  std::vector<TessaraAccountResponseData> answers;
};

struct StepOutcome {
  StepOutcome() = default;
  StepOutcome(bool done, std::string text) : ok(done), line(std::move(text)) {}
  bool ok = true;
  std::string line;  // what the screen shows, or why the run ends
  // What the drawn screen must show for the line to be true, checked before the line is printed:
  // classes of pages on screen, texts (or parts of texts) and picture names that show.
  std::vector<std::string> pages;
  std::vector<std::string> texts;
  std::vector<std::string> pictures;
  // The line says the screen is the one of the step before (otherwise the same picture twice in a
  // row ends the run).
  bool unchanged = false;
};

// A step's line with what the screen must show for it.
StepOutcome shows(std::string line, std::vector<std::string> pages, std::vector<std::string> texts = {},
                  std::vector<std::string> pictures = {});

// The newest alert on screen, as `the alert "title: message"`, or "no alert".
std::string alertShown();
// For a failed step's line: the alert the driver sees, as ` (alert "title: message")`, or "".
std::string alertText(platform::ui::testing::Driver& driver);

class AppRun {
 public:
  // home: what the home network wrote (addresses, ports, CA file).
  AppRun(std::filesystem::path folder, platform::Value home, bool tablet);
  ~AppRun();

  // Launches the application in the idiom through its delegate (hub, window, becoming active) and
  // answers the alert becoming active shows.
  void startHub(bool tablet);
  std::string answerLaunchAlert();
  // What the launch's alert was and how it was answered ("" when none showed).
  std::string launchAlert;
  // Why the launch's alert could not be answered by a touch ("" when it was or none showed).
  std::string launchAlertError;

  const std::filesystem::path folder;
  const platform::Value home;
  const bool tablet;
  std::shared_ptr<TessaraGlobalHandler> hub;
  std::shared_ptr<platform::ui::Window> window;
  // What the step leaves to render: the window unless the step drew a stand-in.
  std::shared_ptr<platform::ui::View> screen;
  // What the step leaves to undo once its screen is drawn (its page closed, a registration given
  // up); run once, then cleared.
  std::function<void()> afterScreen;
  std::shared_ptr<AccountAnswers> account = std::make_shared<AccountAnswers>();
  std::shared_ptr<CameraWatcher> camera = std::make_shared<CameraWatcher>();
  platform::Value devices = platform::Value::array();  // name, group, number of each listed device
  // The Wi-Fi network the phone is joined to (the home's at start; a step may put the phone on a
  // camera's access point and back): what the platform's Wi-Fi name readings report.
  void joinWifi(std::optional<std::string> ssid);
  std::optional<std::string> joinedWifi() const { return *wifi_; }
  // What the command line hands to the application's entry points (empty/null: nothing).
  std::string openURL;
  platform::Value push;

 private:
  std::shared_ptr<std::optional<std::string>> wifi_ = std::make_shared<std::optional<std::string>>();
};

struct Step {
  std::string name;  // in the PNG's file name
  std::function<StepOutcome(AppRun&)> run;
  std::function<bool(const AppRun&)> when;  // empty: every run
};

// The steps of a run, in order.
const std::vector<Step>& steps();

// Shared by the step files: the drawn stand-ins of earlier steps taken off the window; the
// navigation device pages open on (phone: the main one, tablet: the content side); the hub's cloud
// list entry of a group ("CAMERA", "ROUTER", "NVR"); back to where device pages open from.
void clearDrawnPages(AppRun& run);
std::shared_ptr<platform::ui::NavigationController> deviceNavigation(AppRun& run);
platform::Value cloudEntry(AppRun& run, const std::string& group);
[[nodiscard]] std::string popToList(AppRun& run);
// The list's refresh button in the bar, touched where it is drawn: "" or why it could not be.
std::string tapListRefresh(AppRun& run, DeviceListViewController& list);
// Until no progress display lies over the screen (bounded): "" or what the one still shown says.
std::string waitForNoProgressDisplay(AppRun& run, std::chrono::seconds deadline);
// The phone's tab of the index, touched in the tab bar: "" or why it could not be.
std::string tapTab(AppRun& run, size_t index);

// Renders the view to the file and reads it back: false when it is not there or holds one colour.
bool writeScreen(platform::ui::View& view, const std::filesystem::path& file, std::string& size);

// What the outcome says the screen shows and the drawn screen does not ("" when it shows all).
std::string missingFromScreen(platform::ui::View& screen, const StepOutcome& outcome);

}  // namespace tessara::app
