/*
 * Checks how a view controller gets its view from a registered layout, and how the shared
 * application object answers for idiom, screen and URLs. A layout is a function that takes the
 * owning controller, connects its outlets and returns the root view; asking the controller for its
 * view runs it, and viewDidLoad follows. The tests change the one shared Application, and the last
 * one needs to start with an idiom that is not Pad.
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/ViewController.h"

using namespace platform::ui;

class LayoutsTest : public UiTest {};

namespace {
class Screen : public ViewController {
 public:
  using ViewController::ViewController;
  std::shared_ptr<Label> titleLabel;  // an outlet the layout connects
  // Set inside viewDidLoad, so it tells whether the outlet was connected by then, not merely by
  // the time the test looks.
  bool loadedOutlet = false;
  void viewDidLoad() override { loadedOutlet = static_cast<bool>(titleLabel); }
};
}  // namespace

TEST_F(LayoutsTest, AControllerLoadsTheLayoutNamedForTheIdiom) {
  auto builder = [](double width) {
    // The width is captured by value because the returned function outlives this call.
    return [width](ViewController* owner) -> std::shared_ptr<View> {
      auto v = std::make_shared<View>(Rect{0, 0, width, 100});
      auto l = std::make_shared<Label>(Rect{0, 0, width, 20});
      v->addSubview(l);
      // An owner of another type, or a null one, still gets the view but no outlet.
      if (auto s = dynamic_cast<Screen*>(owner)) s->titleLabel = l;
      return v;
    };
  };
  Layouts::registerLayout("LayoutsTestScreen", builder(320));
  Layouts::registerLayout("LayoutsTestScreen_iPad", builder(768));
  EXPECT_EQ(Layouts::nameForIdiom("LayoutsTestScreen"), "LayoutsTestScreen");
  auto phone = std::make_shared<Screen>(Layouts::nameForIdiom("LayoutsTestScreen"));
  EXPECT_EQ(phone->view()->frame().width(), 320);
  EXPECT_TRUE(phone->loadedOutlet);
  // The idiom must change before the next nameForIdiom call, which picks the name at that moment.
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  EXPECT_EQ(Layouts::nameForIdiom("LayoutsTestScreen"), "LayoutsTestScreen_iPad");
  auto pad = std::make_shared<Screen>(Layouts::nameForIdiom("LayoutsTestScreen"));
  EXPECT_EQ(pad->view()->frame().width(), 768);
  EXPECT_EQ(pad->view()->viewController(), pad);
}

TEST_F(LayoutsTest, AnUnknownLayoutGivesAPlainViewOfTheScreen) {
  EXPECT_FALSE(Layouts::has("NoSuchLayout"));
  EXPECT_EQ(Layouts::load("NoSuchLayout"), nullptr);
  auto vc = std::make_shared<ViewController>("NoSuchLayout");
  EXPECT_EQ(vc->view()->frame(), Application::shared().screenBounds());
}

TEST_F(LayoutsTest, IdiomScreenAndUrls) {
  auto& app = Application::shared();
  EXPECT_FALSE(app.isPad());
  app.setIdiom(UserInterfaceIdiom::Unspecified);
  EXPECT_FALSE(app.isPad());  // unknown counts as a phone
  app.setIdiom(UserInterfaceIdiom::Pad);
  EXPECT_EQ(app.screenBounds(), (Rect{0, 0, 1024, 768}));
  app.setStatusBarOrientation(InterfaceOrientation::Portrait);
  EXPECT_EQ(app.screenBounds(), (Rect{0, 0, 768, 1024}));
  EXPECT_FALSE(app.canOpenURL("otherapp://x"));
  EXPECT_FALSE(app.openURL("otherapp://x"));
  app.registerInstalledScheme("otherapp");
  EXPECT_TRUE(app.openURL("otherapp://?arg=1"));
  // The refused call above leaves no entry here.
  EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"otherapp://?arg=1"});
  app.setSystemVersion(7.1);
  EXPECT_EQ(app.systemVersionString(), "7.1");
}
