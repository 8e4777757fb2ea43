// The other-applications page the tablet list opens: each name the hub's application table knows
// becomes one entry with "Name" set; unknown names are left out.
#include "Classes/Account/MyAppsVC.h"
#include "Classes/Core/HubFixture.h"

using platform::Value;

class MyAppsVCTest : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(true);
    // The hub reads the maker's application table at its creation: make it again with this one.
    seam->appList = Value{{"Tessara Cam", {{"LID", "tessaracam"}}}, {"Tessara Router", {{"LID", "tessararouter"}}}};
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
  }
};

TEST_F(MyAppsVCTest, KnownApplicationsBecomeEntriesWithTheirName) {
  auto page = std::make_shared<MyAppsVC>();
  page->setPageArguments(Value{{"useDefaltTitle", false},
                               {"titleAlignment", 1},
                               {"myAppsVCTitle", "TC-5020"},
                               {"myAppsKeys", Value::array({"Tessara Router", "Unknown App", "Tessara Cam"})}});
  EXPECT_EQ(page->myAppsVCTitle(), "TC-5020");
  ASSERT_EQ(page->apps().size(), 2u);
  EXPECT_EQ(page->apps()[0], (Value{{"LID", "tessararouter"}, {"Name", "Tessara Router"}}));
  EXPECT_EQ(platform::stringValue(page->apps()[1], "Name"), "Tessara Cam");
  // The hub's table itself is left as it was.
  EXPECT_FALSE(hub->dicAppList()["Tessara Cam"].contains("Name"));
  page->view();
  EXPECT_EQ(platform::ui::testing::Driver(window)
                .findAll([](const platform::ui::View& v) { return v.testId() == "myapps-entry"; }, page->view())
                .size(),
            2u);
}
