// Where recorder sign-in pairs live: the secret store, one per recorder; what older versions left in
// the user defaults moves there once and is deleted.
#include <gtest/gtest.h>

#include "Classes/NVR/NVRCredentials.h"
#include "Classes/Utility/NSStringEncode.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using platform::Value;

// Old-format entries are planted straight into the user defaults, then read through
// NVRCredentials::load(), which does the moving; each test then checks both the pair returned and
// what is left behind.
class NVRCredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // Runs before and after each test because both stores are shared by the whole process, and a
  // pair left under "R1" would win over one a later test expects to be moved.
  static void clear() {
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"nvrarray", "R1_username", "R1_password", "R2_username", "R2_password"})
      d.removeObjectForKey(k);
    platform::SecretStore::standard().removeService(NVRCredentials::kService);
  }
  static Value entry(const std::string& id, const std::string& scrambled) {
    return Value{{"nvrid", id}, {"nvrpwd", scrambled}};
  }
};

TEST_F(NVRCredentialsTest, PhoneListMovesTheFirstWholeEntryOfEachRecorderAndIsDeleted) {
  std::string damaged = *nsstring::encString("broken");
  damaged.pop_back();
  auto& d = platform::UserDefaults::standard();
  // The empty entry comes first to show that an entry without an id is skipped and does not end
  // the move.
  d.setObject("nvrarray",
              Value::array({Value::object(), entry("R1", *nsstring::encString("first")),
                            entry("R1", *nsstring::encString("second")), entry("R2", damaged), entry("R3", "zz")}));
  EXPECT_EQ(NVRCredentials::load("R1")->password, "first");
  // The phone list carries no user name, so a moved entry gets "admin".
  EXPECT_EQ(NVRCredentials::load("R1")->user, "admin");
  EXPECT_FALSE(NVRCredentials::load("R2"));  // odd length: damaged
  EXPECT_FALSE(NVRCredentials::load("R3"));  // not hex
  EXPECT_FALSE(d.hasKey("nvrarray"));
}

TEST_F(NVRCredentialsTest, TabletPairMovesOnceAndAStoredPairWins) {
  auto& d = platform::UserDefaults::standard();
  d.setObject("R1_username", "op");
  d.setObject("R1_password", "pw1");
  d.setObject("R2_username", "op");  // no password: nothing to keep, still deleted
  // Saved before the first load of R2, so the old user name meets a pair that is already stored.
  NVRCredentials::save("R2", {"admin", "kept"});
  auto r1 = NVRCredentials::load("R1");
  ASSERT_TRUE(r1);
  EXPECT_EQ(r1->user, "op");
  EXPECT_EQ(r1->password, "pw1");
  EXPECT_EQ(NVRCredentials::load("R2")->password, "kept");
  for (const char* k : {"R1_username", "R1_password", "R2_username"}) EXPECT_FALSE(d.hasKey(k)) << k;
}

TEST_F(NVRCredentialsTest, ForgetRemovesOnlyThatRecorder) {
  NVRCredentials::save("R1", {"admin", "a"});
  NVRCredentials::save("R2", {"admin", "b"});
  NVRCredentials::forget("R1");
  EXPECT_FALSE(NVRCredentials::load("R1"));
  EXPECT_EQ(NVRCredentials::load("R2")->password, "b");
  // An empty recorder id is refused: save() returns false.
  EXPECT_FALSE(NVRCredentials::save("", {"admin", "c"}));
}

}  // namespace
