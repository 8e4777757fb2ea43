// Leaving the wizard by its back buttons, phone and tablet, against the real hub, integrator and
// local list on the virtual clock: the wizard is opened by the local list's add-camera touched
// where it is drawn, each road is walked forward by touches to its page, and then back by each
// page's back button to the list. Whatever the road, the set-up flag ends off (the screen may dim,
// set-up logging stops) and the local list takes the next scan's answer again: a camera that
// joined the simulated LAN meanwhile shows after the list's refresh.
#include "Classes/Devices/AddLocalCameraView.h"
#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/BLETurnOnViewController.h"
#include "Classes/Setup/ConnecttoCamAPViewCtrler.h"
#include "Classes/Setup/DeviceModelTableViewController.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/OnlineSetupListViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/WPSPromotionViewController.h"
#include "GuideFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/sticker/Sticker.h"
#include "platform/media/CaptureSession.h"

using namespace platform::ui;
using namespace setuptest;

namespace {

// "TC-3000" has a WPS guide and one method by hand (the camera's access point); "TC-4000" two
// methods (the method list); "TC-5000" Bluetooth LE only; "TC-2100" two hardware versions.
constexpr const char* kWayOutDocument = R"({"Device": {"Camera": {
  "TC-3000": {"Hardware": {"B1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "qrcode": ["direct"], "manual": ["direct"], "power": ["power_camera"], "outfit": ["outfit_camera"],
      "wps": ["wps_press_router"], "direct": ["direct_led_blink"]}}},
    "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-4000": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "manual": ["direct", "ethernet"], "direct": ["direct_led_blink"], "ethernet": ["plug_ethernet"]}}},
    "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-5000": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "manual": ["ble"], "ble": ["ble_led_blink"]}}},
    "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-2100": {"Hardware": {"A": {"Feature": {"default": [1, 304]}, "Setup_qig": {"manual": ["ethernet"]}},
                           "B": {"Feature": {"default": [1, 304]}, "Setup_qig": {"manual": ["ethernet"]}}},
    "Config": {"iPhone_app": ["Tessara Lite"]}}}},
  "Config": {"uap": {"ios": "https://apps.example.test/tessara"}}})";

// One touch of the walk forward.
struct Touch {
  enum Kind {
    Yes,        // the QR page's "yes" (the reader opens)
    No,         // the QR page's "no" (the model list)
    Model,      // a model's row in the model list
    Version,    // a hardware version's row
    Right,      // the top page's right bar button ("next", "ready")
    PanelBack,  // the step page's left panel button (the WPS question's "no")
    Card,       // a method's card in the method list (its guide type)
  } kind;
  std::string arg;
};

struct Road {
  const char* name;
  std::vector<Touch> forward;
  const char* endsOn;  // the page on top once walked
  bool radioOn = true;
};

const std::vector<Road>& roads() {
  static const std::vector<Road> all = {
      {"the QR question", {}, "QRCodeViewController"},
      {"the QR reader", {{Touch::Yes, ""}}, "QRCodeViewController"},
      {"the model list", {{Touch::No, ""}}, "DeviceModelTableViewController"},
      {"the version list", {{Touch::No, ""}, {Touch::Model, "TC-2100"}}, "DeviceHWTableViewController"},
      {"the power-on page", {{Touch::No, ""}, {Touch::Model, "TC-3000"}}, "DevicePowerOnViewController"},
      {"the WPS question",
       {{Touch::No, ""}, {Touch::Model, "TC-3000"}, {Touch::Right, ""}},
       "WPSPromotionViewController"},
      {"the method list",
       {{Touch::No, ""}, {Touch::Model, "TC-4000"}, {Touch::Right, ""}},
       "OnlineSetupListViewController"},
      {"the access point's guide",
       {{Touch::No, ""}, {Touch::Model, "TC-3000"}, {Touch::Right, ""}, {Touch::PanelBack, ""}},
       "QIGViewController"},
      {"the access point road's first page",
       {{Touch::No, ""}, {Touch::Model, "TC-3000"}, {Touch::Right, ""}, {Touch::PanelBack, ""}, {Touch::Right, ""}},
       "ConnecttoCamAPViewCtrler"},
      {"the local road after its scan",
       {{Touch::No, ""},
        {Touch::Model, "TC-4000"},
        {Touch::Right, ""},
        {Touch::Card, std::to_string(QIGViewController::kEthernet)},
        {Touch::Right, ""}},
       "QIGViewController"},
      {"the Bluetooth LE road's first page, the radio off",
       {{Touch::No, ""}, {Touch::Model, "TC-5000"}, {Touch::Right, ""}, {Touch::Right, ""}},
       "BLETurnOnViewController",
       false},
      {"the Bluetooth LE road's PIN page",
       {{Touch::No, ""}, {Touch::Model, "TC-5000"}, {Touch::Right, ""}, {Touch::Right, ""}},
       "BLEDevicePinCodeViewController"},
  };
  return all;
}

class LeavingTheWizard : public GuideHub, public ::testing::WithParamInterface<std::tuple<bool, size_t>> {
 protected:
  void SetUp() override {
    platform::media::CaptureDevice::resetFrameSource();
    platform::media::setVideoAccessResponder(nullptr);
    DevicePowerOnViewController::setMachineName(std::string("iPhone9,1"));
    Options o = guideOptions(std::get<0>(GetParam()));
    o.featureDocument = kWayOutDocument;
    ASSERT_NO_FATAL_FAILURE(startGuide(o));
    // The hub as the list has it before anyone touched add-camera.
    hub->setIsInSetupFlow(false);
    hub->clearCurrentSetupDev();
    hub->setSetupDeviceInfo(std::nullopt);
    list = localList();
    ASSERT_TRUE(list);
    showLocalList();
  }
  void TearDown() override {
    platform::media::CaptureDevice::resetFrameSource();
    DevicePowerOnViewController::setMachineName(std::nullopt);
    hub->forceCloseProgressHUD();
    list.reset();
    GuideHub::TearDown();
  }
  const Road& road() const { return roads()[std::get<1>(GetParam())]; }

  // The wizard's navigation: the phone's main one, or the tablet's own over the split view.
  std::shared_ptr<NavigationController> wizard() const {
    if (!tablet_) return hub->mainNavigationController();
    auto children = hub->mainRootController()->childViewControllers();
    auto nav = children.empty() ? nullptr : std::dynamic_pointer_cast<NavigationController>(children.back());
    if (!nav || nav->viewControllers().empty() || nav->viewControllers().front()->className() != "QRCodeViewController")
      return nullptr;
    return nav;
  }
  std::shared_ptr<ViewController> wizardTop() const {
    auto nav = wizard();
    return nav ? nav->topViewController() : nullptr;
  }
  bool wizardLeft() const {
    if (tablet_) return !wizard();
    return hub->mainNavigationController()->topViewController() == hub->mainTabBarController();
  }
  template <class Page>
  std::shared_ptr<Page> topIs() const {
    return std::dynamic_pointer_cast<Page>(wizardTop());
  }

  // The add-camera row ends the list; an empty phone list shows its add-camera button instead.
  void openByAddCamera() {
    window->layoutIfNeeded();
    auto d = driver();
    auto table = list->listtableView();
    const int64_t rows = table ? table->numberOfRowsInSection(0) : 0;
    if (rows == 0) {
      auto empty = list->addLocalCameraView();
      ASSERT_TRUE(empty && !empty->isHidden()) << d.dump();
      ASSERT_TRUE(d.tap(empty->btAddCamera)) << d.lastError();
    } else {
      ASSERT_TRUE(d.selectRow(table, IndexPath::forRow(rows - 1, 0))) << d.lastError();
    }
    advance(1);
    window->layoutIfNeeded();
    ASSERT_TRUE(topIs<QRCodeViewController>()) << d.dump();
    ASSERT_TRUE(hub->isInSetupFlow());
  }

  // The table row whose cell shows the text.
  std::optional<IndexPath> rowShowing(const std::shared_ptr<TableView>& table, const std::string& text) const {
    if (!table) return std::nullopt;
    auto d = driver();
    for (int64_t r = 0; r < table->numberOfRowsInSection(0); ++r) {
      auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(r, 0));
      if (cell && d.findByText(text, cell)) return IndexPath::forRow(r, 0);
    }
    return std::nullopt;
  }

  // A display waited out and an alert answered with its first button, as a person goes on.
  void settle() {
    auto d = driver();
    ASSERT_TRUE(pump([&] { return !hub->isShowProgressHUD() || d.hasAlert(); }, 70));
    if (d.hasAlert()) {
      ASSERT_TRUE(d.tapAlertButton(d.topAlertView(), 0)) << d.lastError();
      advance(1);
    }
    window->layoutIfNeeded();
  }

  void touch(const Touch& t) {
    auto d = driver();
    auto top = wizardTop();
    ASSERT_TRUE(top);
    switch (t.kind) {
      case Touch::Yes: {
        auto qr = topIs<QRCodeViewController>();
        ASSERT_TRUE(qr);
        platform::media::CaptureDevice::pushFrame(tessara::peers::drawSticker({}));
        ASSERT_TRUE(d.tap(qr->buttonNext())) << d.lastError();
        ASSERT_TRUE(pump([&] { return qr->isScanning(); }, 2));
        break;
      }
      case Touch::No: {
        auto qr = topIs<QRCodeViewController>();
        ASSERT_TRUE(qr);
        ASSERT_TRUE(d.tap(qr->button2())) << d.lastError();
        break;
      }
      case Touch::Model:
      case Touch::Version: {
        auto table = t.kind == Touch::Model
                         ? std::dynamic_pointer_cast<DeviceModelTableViewController>(top)->tableView()
                         : std::dynamic_pointer_cast<DeviceHWTableViewController>(top)->tableView();
        const auto row = rowShowing(table, t.arg);
        ASSERT_TRUE(row) << t.arg << "\n" << d.dump();
        ASSERT_TRUE(d.selectRow(table, *row)) << d.lastError();
        break;
      }
      case Touch::Right:
        ASSERT_TRUE(tapRight(top)) << top->className() << ": " << d.lastError();
        break;
      case Touch::PanelBack: {
        auto step = std::dynamic_pointer_cast<SetupViewController>(top);
        ASSERT_TRUE(step && step->backButton());
        ASSERT_TRUE(d.tap(step->backButton())) << d.lastError();
        break;
      }
      case Touch::Card: {
        auto methods = std::dynamic_pointer_cast<OnlineSetupListViewController>(top);
        ASSERT_TRUE(methods);
        const auto& types = methods->arQIGType();
        const auto at = std::find(types.begin(), types.end(), std::stoull(t.arg));
        ASSERT_NE(at, types.end());
        ASSERT_TRUE(d.selectRow(methods->camTypetableview(), IndexPath::forRow(at - types.begin(), 0)))
            << d.lastError();
        break;
      }
    }
    advance(1);
    ASSERT_NO_FATAL_FAILURE(settle());
  }

  // Each page's back touched until the list is on screen again; the pages passed, in order.
  std::vector<std::string> backToTheList() {
    std::vector<std::string> passed;
    auto d = driver();
    for (int i = 0; i < 12 && !wizardLeft(); ++i) {
      settle();
      auto top = wizardTop();
      if (!top) break;
      passed.push_back(top->className());
      auto left = top->navigationItem().leftBarButtonItem();
      if (!(left ? d.tapBarButton(left) : d.tapBack(wizard()))) {
        ADD_FAILURE() << top->className() << "'s back: " << d.lastError();
        break;
      }
      advance(1);
      window->layoutIfNeeded();
    }
    return passed;
  }

  std::shared_ptr<LocalDeviceListViewController> list;
};

TEST_P(LeavingTheWizard, EveryBackRoadEndsWithTheFlagOffAndTheListRenewing) {
  testRadio()->setState(road().radioOn ? platform::ble::ManagerState::PoweredOn
                                       : platform::ble::ManagerState::PoweredOff);
  ASSERT_NO_FATAL_FAILURE(openByAddCamera());
  EXPECT_TRUE(platform::ui::Application::shared().isIdleTimerDisabled());
  for (const Touch& t : road().forward) ASSERT_NO_FATAL_FAILURE(touch(t));
  ASSERT_TRUE(wizardTop());
  EXPECT_EQ(wizardTop()->className(), road().endsOn);
  EXPECT_TRUE(hub->isInSetupFlow());

  const auto passed = backToTheList();
  ASSERT_TRUE(wizardLeft()) << "backs touched on: " << ::testing::PrintToString(passed);
  EXPECT_EQ(passed.back(), "QRCodeViewController");
  EXPECT_FALSE(hub->isInSetupFlow());
  EXPECT_FALSE(platform::ui::Application::shared().isIdleTimerDisabled());
  EXPECT_FALSE(hub->tsi()->setupLoggingActivate());
  EXPECT_FALSE(hub->isShowProgressHUD());

  // A camera with its password joins the LAN; the list's refresh, touched, lists it.
  lan.addDevice(devicetest::device("00:1A:2B:3C:4D:90", "Hallway", "hall-pw", true));
  auto refresh = list->vcForNavBarSettings()->navigationItem().rightBarButtonItem();
  auto d = driver();
  window->layoutIfNeeded();
  ASSERT_TRUE(pump([&] { return refresh->isEnabled(); }, 60));
  ASSERT_TRUE(d.tapBarButton(refresh)) << d.lastError();
  ASSERT_TRUE(pump([&] { return rowShowing(list->listtableView(), "Hallway").has_value(); }, 30)) << d.dump();
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<bool, size_t>>& info) {
  std::string name =
      std::string(std::get<0>(info.param) ? "tablet_" : "phone_") + roads()[std::get<1>(info.param)].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Roads, LeavingTheWizard,
                         ::testing::Combine(::testing::Bool(), ::testing::Range<size_t>(0, roads().size())), caseName);

}  // namespace
