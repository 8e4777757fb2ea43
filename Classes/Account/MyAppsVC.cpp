/*
 * Lays out the other applications as a grid of buttons and handles their taps. The page arguments
 * must be set before the view loads, because viewDidLoad makes one button for each entry then in
 * apps_. The page is also the buttons' data source: each new button reads the entry at
 * dataSourceIdx_ and then asks whether it is installed, which moves the index on. A tap tries the
 * launch address first and falls back to the introduction page.
 */
#include "MyAppsVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUtility.h"
#include "Classes/Core/tessaraDevices.h"
#include "MyAppsWebVC.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {
// The hub's index while no cloud device is current.
constexpr int32_t kNoCurrentDevice = -100;
}  // namespace

// Keys that are absent leave the current settings as they are. The title is applied last, after a
// given "myAppsVCTitle" has replaced it.
void MyAppsVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  if (arguments_.contains("useDefaltTitle")) useDefaultTitle_ = platform::boolValue(arguments_.at("useDefaltTitle"));
  if (arguments_.contains("titleAlignment")) alignment_ = platform::intValue(arguments_.at("titleAlignment"));
  if (arguments_.contains("m_page")) page_ = platform::intValue(arguments_.at("m_page"));
  if (arguments_.contains("myAppsVCTitle") && arguments_.at("myAppsVCTitle").is_string())
    setMyAppsVCTitle(arguments_.at("myAppsVCTitle").get<std::string>());
  if (arguments_.contains("myAppsKeys")) setMyAppsKeys(arguments_.at("myAppsKeys"));
  setTitle(title_);
}

// Entries are appended in the order of the names, so a name given twice makes two buttons. Names
// that are not strings are skipped, and without a hub no name is found.
void MyAppsVC::setMyAppsKeys(const Value& names) {
  if (!names.is_array()) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  const Value& table = hub ? hub->dicAppList() : Value();
  for (const auto& n : names) {
    if (!n.is_string() || !table.is_object() || !table.contains(n.get<std::string>())) continue;
    Value entry = table.at(n.get<std::string>());
    if (!entry.is_object()) entry = Value::object();
    // The entry is a copy, so adding the name leaves the hub's table unchanged.
    entry["Name"] = n;
    apps_.push_back(std::move(entry));
  }
}

// Up to four buttons form one row centred on x = 351, so each further button moves the start left
// by half a pitch: one starts at 281, two stand at 201 and 361. From five on, rows of four start
// at 41; entry 4 of 5 goes to (41, 180). The count must be at least 1, as it indexes the table of
// starts.
Point MyAppsVC::buttonOrigin(size_t i, size_t count) {
  if (count <= 4) {
    static constexpr double firstX[] = {281, 201, 121, 41};
    return {firstX[count - 1] + kButtonPitch * static_cast<double>(i), 20};
  }
  return {41 + kButtonPitch * static_cast<double>(i % 4), 20 + kButtonPitch * static_cast<double>(i / 4)};
}

void MyAppsVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.95, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  m_description = std::make_shared<Label>(Rect{41, 12, 620, 44});
  m_description->setFont(Font::systemFont(15));
  m_description->setNumberOfLines(2);
  m_description->setTextColor(Color::rgba(0.208, 0.302, 0.388, 1));
  m_description->setTestId("myapps-description");
  v->addSubview(m_description);
  m_scrollView = std::make_shared<ScrollView>(Rect{0, 60, b.width(), b.height() - 60});
  m_scrollView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // The content starts as large as the scroll view's own frame; viewDidLoad only ever enlarges it.
  m_scrollView->setContentSize({b.width(), b.height() - 60});
  m_scrollView->setTestId("myapps-scroll");
  v->addSubview(m_scrollView);
  setView(v);
}

void MyAppsVC::viewDidLoad() {
  // The buttons built below take their entries through this index, so it has to start at 0 to stay
  // in step with i.
  dataSourceIdx_ = 0;
  m_description->setText(platform::localizedString("MSG_MYAPPS_DESCRIPTION"));
  if (useDefaultTitle_) {
    setTitle(platform::localizedString("TABLE_CELL_NAME_MYAPPS"));
    navigationItem().setHidesBackButton(true);
  } else {
    m_title = std::make_shared<Label>(Rect{0, 12, view()->frame().width(), 20});
    m_title->setBackgroundColor(Color::clear());
    m_title->setAutoresizingMask(FlexibleWidth);
    // 2 aligns right, 1 centres, and any other value aligns left.
    m_title->setTextAlignment(alignment_ == 2 ? TextAlignment::Right
                                              : (alignment_ == 1 ? TextAlignment::Center : TextAlignment::Left));
    m_title->setFont(Font::boldSystemFont(20));
    m_title->setTextColor(Color::white());
    m_title->setShadowColor(Color::gray());
    m_title->setText(title_);
    navigationItem().setTitleView(m_title);
  }
  if (auto host = pageCTL_.lock()) host->setSegmentEnable(true, page_, *this);

  const size_t count = apps_.size();
  auto self = std::static_pointer_cast<MyAppsVC>(shared_from_this());
  std::weak_ptr<MyAppsVC> weak = self;
  for (size_t i = 0; i < count; ++i) {
    const Point at = buttonOrigin(i, count);
    auto button = MyAppsButton::initWithFrame({at.x, at.y, kButtonSide, kButtonSide}, self);
    button->setTestId("myapps-entry");
    // The tap handler holds the page and the button weakly, so it keeps neither of them alive.
    std::weak_ptr<MyAppsButton> weakButton = button;
    button->addTarget(
        this,
        [weak, weakButton](Control&) {
          auto s = weak.lock();
          auto btn = weakButton.lock();
          if (s && btn) s->onMyAppsButtonClick(*btn);
        },
        TouchUpInside, "onMyAppsButtonClick:");
    m_scrollView->addSubview(button);
    buttons_.push_back(button);
  }
  if (count > 4) {
    // This counts full rows, and the check adds one more pitch for a started row. Five buttons
    // give 160 + 160 = 320, which is where the second row ends (20 + 160 + 140).
    const double rows = static_cast<double>(count / 4);
    Size content = m_scrollView->contentSize();
    if (kButtonPitch * rows + kButtonPitch > content.height) content.height += kButtonPitch * rows + kButtonPitch + 50;
    m_scrollView->setContentSize(content);
  }
}

unsigned MyAppsVC::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

// Reads the current entry without moving on; past the end it gives an empty object.
Value MyAppsVC::fillAppInfoDictinary() {
  return dataSourceIdx_ < apps_.size() ? apps_[dataSourceIdx_] : Value::object();
}

// Moves to the next entry even when the answer is no. It must be called once per button, after
// fillAppInfoDictinary; a second call would make the next button skip an entry.
bool MyAppsVC::isInstalledInDevice(const MyAppsButton& button) {
  ++dataSourceIdx_;
  const auto url = button.getURLScheme();
  return url && Application::shared().canOpenURL(*url);
}

void MyAppsVC::onMyAppsButtonClick(MyAppsButton& button) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const std::string name = button.getName();
  // The event is sent only while a cloud device is current. If that device is not in the list,
  // model and version stay empty but the event still goes out.
  if (hub && hub->currRemoteDeviceIndex() != kNoCurrentDevice) {
    std::string model, hwVer;
    if (auto list = hub->remoteDevice()) {
      if (const auto* device = list->dictionaryAt(hub->currRemoteDeviceIndex())) {
        model = platform::stringValue(*device, "model");
        hwVer = platform::stringValue(*device, "hw_ver");
      }
    }
    // Name, model and hardware version only: the launch address never reaches analytics.
    myGoogleAnalyticsWrapper::sendEvent("Launcher", "Launcher_App_Type", name + ", " + model + ", " + hwVer,
                                        std::nullopt);
  }
  auto& app = Application::shared();
  // The address is made and checked again at the tap instead of using the flag from when the
  // button was built, so an application installed since then opens directly.
  if (auto url = button.getURLScheme(); url && app.canOpenURL(*url)) {
    app.openURL(*url);
    return;
  }
  const Value& intro = button.getInfoPage();
  std::vector<std::string> parts;
  if (intro.is_array())
    for (const auto& p : intro) parts.push_back(p.is_string() ? p.get<std::string>() : std::string());
  else if (intro.is_string())
    parts = {intro.get<std::string>(), "", ""};  // a whole address: no path and no language key to add
  auto address = myUtility::constructURLbyArray(parts);
  if (address) launchWebWithAppName(name, *address);
}

// Name and address are set before the push, since the page reads them while it appears. Without a
// navigation controller the new page is simply dropped.
void MyAppsVC::launchWebWithAppName(const std::string& name, const std::string& url) {
  auto page = MyAppsWebVC::initWithNibName();
  page->setAppName(name);
  page->setURLString(url);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
