/*
 * Checks what the platform layer keeps in files or loads as data: directories, user defaults,
 * secrets, localized strings, archived records, app info and settings. The persistence tests write
 * through one object and read through a second one opened on the same path, which stands for a
 * restart of the program. Each of them uses a file name of its own, so they do not see one
 * another's values. Localized strings and app info are shared by the whole process, so the tests
 * that change them put them back at the end.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Archiving.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;
using platform::UserDefaults;
using platform::Value;

TEST(Paths, EverythingLivesUnderTheDataDirectory) {
  // TESSARA_HOME has to be set before the tests run, because a path cannot be built from the null
  // that getenv gives for an unset variable.
  fs::path home = std::getenv("TESSARA_HOME");
  EXPECT_EQ(platform::paths::dataDirectory(), home);
  for (auto p : {platform::paths::documentsDirectory(), platform::paths::cachesDirectory(),
                 platform::paths::temporaryDirectory()}) {
    EXPECT_TRUE(fs::is_directory(p)) << p;
    // With a start position of 0, rfind can match only at the front, so this is a "starts with"
    // check.
    EXPECT_EQ(p.string().rfind(home.string(), 0), 0u) << p;
  }
}

TEST(UserDefaults, SurvivesARestart) {
  auto file = platform::paths::dataDirectory() / "prefs.json";
  {
    UserDefaults d(file);
    d.setObject("keyCountdown", 300);
    d.setObject("oa_token", "abc");
    d.setObject("flags", Value::array({1, "two"}));
    d.setObject("gone", true);
    // Removing a key set just before shows that the removal reaches the file too, not only the
    // values.
    d.removeObjectForKey("gone");
  }
  UserDefaults again(file);
  EXPECT_EQ(again.integerForKey("keyCountdown"), 300);
  EXPECT_EQ(again.stringForKey("oa_token"), "abc");
  EXPECT_EQ(again.objectForKey("flags"), Value::array({1, "two"}));
  EXPECT_FALSE(again.hasKey("gone"));
  EXPECT_TRUE(again.objectForKey("never").is_null());
  EXPECT_EQ(again.integerForKey("never"), 0);
}

TEST(UserDefaults, DamagedFileGivesEmptyDefaultsNotACrash) {
  auto file = platform::paths::dataDirectory() / "damaged.json";
  // The text breaks off inside the array, after "a" was complete. Nothing of it may be kept, so
  // "a" must be absent as well.
  ASSERT_TRUE(platform::paths::writeFileAtomically(file, "{\"a\": 1, \"b\": [tr"));
  UserDefaults d(file);
  EXPECT_FALSE(d.hasKey("a"));
  d.setObject("a", 2);
  // The damaged file must not block later saves: the new contents replace it.
  ASSERT_TRUE(d.synchronize());
  UserDefaults again(file);
  EXPECT_EQ(again.integerForKey("a"), 2);
}

// A burst of changes from the caller's thread costs a few background writes, not one flushed
// write each; synchronize() and going away leave the last value of every key in the file.
TEST(UserDefaults, ChangesAreCoalescedAndFlushedAtSynchronizeAndAtExit) {
  auto file = platform::paths::dataDirectory() / "burst.json";
  constexpr int kChanges = 2000;
  {
    UserDefaults d(file);
    for (int i = 1; i <= kChanges; ++i) d.setObject("counter", i);
    ASSERT_TRUE(d.synchronize());
    EXPECT_LT(d.fileWrites(), 100u);
    // Opened while the first object still lives, so the value can only come from synchronize, not
    // from the flush at destruction.
    EXPECT_EQ(UserDefaults(file).integerForKey("counter"), kChanges);
    for (int i = 1; i <= kChanges; ++i) d.setObject("k" + std::to_string(i % 7), i);
    d.removeObjectForKey("counter");
  }  // no synchronize: leaving flushes
  UserDefaults again(file);
  EXPECT_FALSE(again.hasKey("counter"));
  for (int k = 0; k < 7; ++k) {
    // The last i up to 2000 that leaves remainder k when divided by 7. For k = 3: 1997 % 7 = 2, so
    // 1998 was the last value stored under "k3"; for k = 5 the remainder is 0 and it is 2000
    // itself.
    const int last = kChanges - ((kChanges - k) % 7);
    EXPECT_EQ(again.integerForKey("k" + std::to_string(k)), last) << k;
  }
}

// A writer killed at any moment leaves either the old or a new complete file, never a torn one.
TEST(UserDefaults, KillDuringWritesNeverLeavesATornFile) {
  auto file = platform::paths::dataDirectory() / "torn.json";
  {
    UserDefaults d(file);
    d.setObject("generation", 0);
    // The large payload makes each write take longer, so a kill is more likely to land inside one.
    // Leaving this block puts a complete file in place before the first child starts.
    d.setObject("payload", std::string(64 * 1024, 'x'));
  }
  for (int round = 0; round < 5; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Built after the fork, because a fork copies only the calling thread and a background
      // writer would not exist in the child.
      UserDefaults d(file);
      for (int i = 1; i < 100000; ++i) d.setObject("generation", i);
      _exit(0);
    }
    // The kill comes after 2, 5, 8, 11 and 14 ms, to hit different moments of the writing.
    usleep(static_cast<useconds_t>(2000 + round * 3000));
    kill(child, SIGKILL);
    int status = 0;
    // Besides reaping the child, this makes sure it has ended before the file is read.
    waitpid(child, &status, 0);
    std::string text;
    ASSERT_TRUE(platform::paths::readFile(file, text));
    // With exceptions turned off, text that does not parse gives a discarded value, which the next
    // check looks for.
    Value v = Value::parse(text, nullptr, false);
    ASSERT_FALSE(v.is_discarded()) << "torn file after kill in round " << round;
    EXPECT_EQ(v["payload"].get<std::string>().size(), 64u * 1024);
    UserDefaults reread(file);
    EXPECT_GE(reread.integerForKey("generation"), 0);
  }
}

TEST(SecretStore, KeepsItemsInAFileOnlyTheUserCanRead) {
  auto file = platform::paths::dataDirectory() / "kc" / "items.json";
  platform::SecretStore s(file);
  EXPECT_FALSE(s.get("svc", "app_uuid").has_value());
  ASSERT_TRUE(s.set("svc", "app_uuid", "1234-abcd"));
  EXPECT_EQ(s.get("svc", "app_uuid").value(), "1234-abcd");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be exactly read and write for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  platform::SecretStore again(file);
  EXPECT_EQ(again.get("svc", "app_uuid").value(), "1234-abcd");
  EXPECT_TRUE(again.remove("svc", "app_uuid"));
  EXPECT_FALSE(again.get("svc", "app_uuid").has_value());
  // The result tells whether an item was there, so a second removal gives false.
  EXPECT_FALSE(again.remove("svc", "app_uuid"));
}

TEST(Localization, MissingKeyShowsAsTheKey) {
  platform::setLocalizedStrings(R"({"ok_button": "OK"})");
  EXPECT_EQ(platform::localizedString("ok_button"), "OK");
  EXPECT_EQ(platform::localizedString("no_such_key"), "no_such_key");
  // Text that does not parse clears the earlier strings rather than leaving them in force.
  platform::setLocalizedStrings("not json");
  EXPECT_EQ(platform::localizedString("ok_button"), "ok_button");
  // A value that is not a text shows as its key; of a key given twice the last text holds.
  platform::setLocalizedStrings(R"({"count": 3, "title": "First", "title": "Second"})");
  EXPECT_EQ(platform::localizedString("count"), "count");
  EXPECT_EQ(platform::localizedString("title"), "Second");
  platform::reloadLocalizedStrings();
  EXPECT_EQ(platform::localizedString("MODE_REMOTE"), "Cloud");
  EXPECT_EQ(platform::localizedString("title"), "title");
}

namespace {
// encode and decode have to agree on the key names, or a field would come back empty or zero.
struct Record {
  std::string mac;
  int64_t percent = 0;
  Value encode() const { return {{"mac", mac}, {"percent", percent}}; }
  void decode(const Value& v) {
    mac = platform::stringValue(v, "mac");
    // An absent key is read as null, which intValue turns into 0.
    percent = platform::intValue(v.value("percent", Value()));
  }
};
}  // namespace

TEST(Archiving, RecordRoundTripsUnderNamedKeysAndBadBytesAreRefused) {
  Record r{"00:11:22:33:44:55", 42};
  auto bytes = platform::archive(r);
  auto back = platform::unarchiveRecord<Record>(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->mac, r.mac);
  EXPECT_EQ(back->percent, 42);
  EXPECT_FALSE(platform::unarchive({'{', 'x'}).has_value());
}

TEST(AppInfo, EditionFollowsRunExe) {
  auto before = platform::app::infoString("RunExe");
  platform::app::setInfo("RunExe", "plus");
  EXPECT_EQ(platform::app::edition(), "plus");
  // A value that names no known edition falls back to "lite".
  platform::app::setInfo("RunExe", "x");
  EXPECT_EQ(platform::app::edition(), "lite");
  platform::app::setInfo("RunExe", before);
  EXPECT_FALSE(platform::app::displayName().empty());
}

TEST(Settings, MissingGroupIsEmptyAndPathLikeNamesAreRefused) {
  EXPECT_TRUE(platform::settings("no-such-group").empty());
  // A name that climbs out of the folder gives the same empty result as a missing group.
  EXPECT_TRUE(platform::settings("../Info").empty());
  EXPECT_EQ(platform::settingInt("no-such-group", "x", 7), 7);
  EXPECT_EQ(platform::settingString("no-such-group", "x", "d"), "d");
}
