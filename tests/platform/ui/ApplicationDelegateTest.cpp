// The application's entry points: the order of lifecycle messages, the settings registration's
// answer on the next loop turn, the token's description text and the vendor identifier.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ApplicationDelegate.h"

using namespace platform::ui;
namespace lc = platform::ui::lifecycle;

namespace {
// Writes one string per message with its arguments included, so comparing the whole vector checks
// order and content together.
struct Recorder : ApplicationDelegate {
  std::vector<std::string> calls;
  void applicationDidFinishLaunching() override { calls.push_back("launch"); }
  void applicationDidBecomeActive() override { calls.push_back("active"); }
  void applicationWillResignActive() override { calls.push_back("resign"); }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
  void applicationWillTerminate() override { calls.push_back("terminate"); }
  bool applicationOpenURL(const std::string& url, const std::string& source) override {
    calls.push_back("open " + url + " from " + source);
    return true;
  }
  void applicationDidRegisterUserNotificationSettings(unsigned types) override {
    calls.push_back("settings " + std::to_string(types));
  }
  void applicationDidReceiveRemoteNotification(const platform::Value& p) override {
    calls.push_back("push " + p.dump());
  }
};
}  // namespace

class ApplicationDelegateTest : public ::testing::Test {
 protected:
  // The lifecycle state belongs to the process, not to a test object, so it is reset before and
  // after each test. A state left as running would make finishLaunching() a no-op in the next
  // test.
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    lc::reset();
    rec = std::make_shared<Recorder>();
    lc::setDelegate(rec);
  }
  void TearDown() override { lc::reset(); }
  std::shared_ptr<Recorder> rec;
};

TEST_F(ApplicationDelegateTest, LifecycleOrder) {
  // A URL reaches the delegate even before launch. No source is given, so the entry ends right
  // after "from ".
  EXPECT_TRUE(lc::openURL("x://"));
  lc::enterForeground();  // not running: nothing
  lc::finishLaunching();
  lc::finishLaunching();  // once
  EXPECT_EQ(lc::state(), lc::State::Active);
  lc::resignActive();
  lc::becomeActive();
  // Going to the background from the active state sends "resign" first; the repeated call adds
  // nothing to the log.
  lc::enterBackground();
  lc::enterBackground();
  EXPECT_EQ(lc::state(), lc::State::Background);
  lc::enterForeground();
  // Terminating while active logs "terminate" alone, with no "resign" or "background" before it.
  lc::terminate();
  EXPECT_EQ(lc::state(), lc::State::NotRunning);
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"open x:// from ", "launch", "active", "resign", "active", "resign",
                                                  "background", "foreground", "active", "terminate"}));
}

TEST_F(ApplicationDelegateTest, EntryPointsReachTheDelegate) {
  EXPECT_TRUE(lc::openURL("app://?a=1", "other"));
  lc::deliverRemoteNotification(platform::Value{{"num", "1"}});
  lc::registerUserNotificationSettings(7);
  // The two entries are the opened URL and the push, both delivered within their calls.
  EXPECT_EQ(rec->calls.size(), 2u);  // the settings answer comes on the next turn
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(rec->calls.back(), "settings 7");
  EXPECT_EQ(lc::registeredNotificationTypes(), 7u);
  // Without a delegate nobody can accept the URL, so openURL answers false.
  lc::setDelegate(nullptr);
  EXPECT_FALSE(lc::openURL("app://"));
}

TEST(DeviceTokenText, DescriptionAndReverse) {
  // Nine bytes give two full groups of four and a last group of one, which covers the short group
  // at the end.
  const std::vector<uint8_t> token = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71, 0x82};
  EXPECT_EQ(lc::deviceTokenDescription(token), "<0a1b2c3d 4e5f6071 82>");
  EXPECT_EQ(lc::deviceTokenDescription({}), "<>");
  EXPECT_EQ(lc::deviceTokenFromHex("<0a1b2c3d 4e5f6071 82>"), token);
  EXPECT_EQ(lc::deviceTokenFromHex("0A1B2C3D4E5F607182"), token);
  // An odd number of digits and a non-hex digit each give an empty token, not the part that could
  // be read.
  EXPECT_TRUE(lc::deviceTokenFromHex("0a1").empty());
  EXPECT_TRUE(lc::deviceTokenFromHex("0g").empty());
}

TEST(VendorIdentifier, OneUuidPerDataDirectory) {
  const auto file = platform::paths::dataDirectory() / "identifier_for_vendor";
  // Without this an identifier kept from an earlier run would be read back, and creating a new one
  // would go untested.
  std::filesystem::remove(file);
  const std::string id = identifierForVendor();
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[8], '-');
  // Index 14 opens the third group (8 digits, dash, 4 digits, dash), where a UUID keeps its
  // version digit.
  EXPECT_EQ(id[14], '4');  // a random UUID
  EXPECT_EQ(identifierForVendor(), id);
  EXPECT_TRUE(std::filesystem::exists(file));
  // A damaged file is replaced, not trusted.
  platform::paths::writeFileAtomically(file, "not a uuid");
  const std::string again = identifierForVendor();
  EXPECT_NE(again, id);
  EXPECT_EQ(again.size(), 36u);
}
