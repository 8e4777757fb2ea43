// Keychain items in a Secret Service: a private D-Bus session bus with gnome-keyring's daemon,
// started and stopped by the test (its files in a folder of the test); items survive a new store,
// stay out of the data directory's files, are scoped to the data directory, and go with remove and
// removeService. Without a session bus the items stay in the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "support/Sanitizers.h"

namespace fs = std::filesystem;

namespace {

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Starts a program with its standard input and output on pipes; the PID, or -1.
pid_t spawn(const std::vector<std::string>& args, int& in, int& out) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return -1;
  if (pipe2(fromChild, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Gone with the test even when it dies before its tear-down: a daemon left running would keep
    // the test's output open, and the test runner would wait on it until its time-out.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  in = toChild[1];
  out = fromChild[0];
  return pid;
}

class SecretServiceSession : public ::testing::Test {
 protected:
  void SetUp() override {
#if TESSARA_TEST_TSAN
    // libsecret's synchronous calls wait on GLib's own worker threads, which ThreadSanitizer does not
    // see into; there they never return. The sanitizer tree runs this test.
    GTEST_SKIP() << "the Secret Service session is not run under ThreadSanitizer";
#endif
    if (!onPath("dbus-daemon") || !onPath("gnome-keyring-daemon"))
      GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed (scripts/setup.sh installs them)";
    folder_ = platform::paths::dataDirectory() / "secret-session";
    fs::create_directories(folder_ / "runtime");
    fs::permissions(folder_ / "runtime", fs::perms::owner_all);
    // The keyring daemon keeps its files under HOME and its socket under XDG_RUNTIME_DIR.
    saveEnv({"HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_HOME", "XDG_CONFIG_HOME"});
    setenv("HOME", folder_.c_str(), 1);
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
    // A bus of the test's own that starts no service by itself: only the daemon started below
    // answers for the Secret Service, and nothing outlives the test.
    const fs::path config = folder_ / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir="
                          << (folder_ / "runtime").string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    int in = -1, out = -1;
    bus_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile", "--print-address=1"},
                 in, out);
    ASSERT_GT(bus_, 0);
    close(in);
    std::string address;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') address += c;
    close(out);
    ASSERT_FALSE(address.empty()) << "the private bus gave no address";
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // --unlock reads the login keyring's password from standard input (and makes that keyring).
    keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, in, out);
    ASSERT_GT(keyring_, 0);
    const std::string password = "test-keyring";
    ASSERT_EQ(write(in, password.data(), password.size()), static_cast<ssize_t>(password.size()));
    close(in);
    keyringOut_ = out;
    // Ready once the Secret Service answers on the bus (bounded).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(store_ = platform::SecretStore::secretService(platform::paths::dataDirectory())) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(store_, nullptr) << "no Secret Service answered on the private bus";
  }

  void TearDown() override {
    store_.reset();
    for (pid_t pid : {keyring_, bus_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    if (keyringOut_ >= 0) close(keyringOut_);
    for (const auto& [name, value] : saved_)
      if (value.empty()) unsetenv(name.c_str()); else setenv(name.c_str(), value.c_str(), 1);
  }

  void saveEnv(const std::vector<std::string>& names) {
    for (const auto& n : names) {
      const char* v = std::getenv(n.c_str());
      saved_.emplace_back(n, v ? v : "");
    }
  }

  // Every file under the data directory but the keyring daemon's own, as text.
  std::string dataFiles() const {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(platform::paths::dataDirectory())) {
      if (!e.is_regular_file() || e.path().string().rfind(folder_.string(), 0) == 0) continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::stringstream s;
      s << f.rdbuf();
      all += s.str();
    }
    return all;
  }

  fs::path folder_;
  pid_t bus_ = -1, keyring_ = -1;
  int keyringOut_ = -1;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::unique_ptr<platform::SecretStore> store_;
};

TEST_F(SecretServiceSession, KeepsItemsInTheServiceScopedToTheDataDirectory) {
  EXPECT_EQ(store_->kind(), platform::SecretStore::Kind::SecretService);
  EXPECT_FALSE(store_->get("nvr", "87654321").has_value());
  ASSERT_TRUE(store_->set("nvr", "87654321", "nvr-secret-at-rest"));
  ASSERT_TRUE(store_->set("nvr", "11111111", "second"));
  ASSERT_TRUE(store_->set("oa", "demo@cloud.test", "token-at-rest"));
  EXPECT_EQ(store_->get("nvr", "87654321").value_or(""), "nvr-secret-at-rest");
  // A new store (a new start of the program) finds them; the data directory's files do not hold them.
  auto again = platform::SecretStore::secretService(platform::paths::dataDirectory());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->get("oa", "demo@cloud.test").value_or(""), "token-at-rest");
  EXPECT_FALSE(fs::exists(platform::paths::dataDirectory() / "Keychain" / "items.json"));
  const std::string files = dataFiles();
  EXPECT_EQ(files.find("nvr-secret-at-rest"), std::string::npos);
  EXPECT_EQ(files.find("token-at-rest"), std::string::npos);
  // Another data directory is another keychain.
  auto other = platform::SecretStore::secretService(platform::paths::dataDirectory() / "other");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->get("nvr", "87654321").has_value());
  EXPECT_FALSE(other->removeService("nvr"));
  // Replacing, removing one, removing a service.
  ASSERT_TRUE(store_->set("nvr", "87654321", "changed"));
  EXPECT_EQ(again->get("nvr", "87654321").value_or(""), "changed");
  EXPECT_TRUE(store_->remove("nvr", "87654321"));
  EXPECT_FALSE(store_->remove("nvr", "87654321"));
  EXPECT_FALSE(store_->get("nvr", "87654321").has_value());
  EXPECT_TRUE(store_->removeService("nvr"));
  EXPECT_FALSE(store_->get("nvr", "11111111").has_value());
  EXPECT_EQ(store_->get("oa", "demo@cloud.test").value_or(""), "token-at-rest");

  // The standard store takes the service, unless the file is asked for. (One test: a process keeps
  // its first session bus, and this one's goes with the test.)
  platform::SecretStore::resetStandard();
  EXPECT_EQ(platform::SecretStore::standard().kind(), platform::SecretStore::Kind::SecretService);
  setenv("TESSARA_KEYCHAIN", "file", 1);
  platform::SecretStore::resetStandard();
  EXPECT_EQ(platform::SecretStore::standard().kind(), platform::SecretStore::Kind::File);
  unsetenv("TESSARA_KEYCHAIN");
  platform::SecretStore::resetStandard();
}

TEST(SecretStoreChoice, WithoutASessionBusItemsStayInTheFile) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedBus = bus ? bus : "", savedRuntime = runtime ? runtime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", (platform::paths::dataDirectory() / "no-runtime").c_str(), 1);
  EXPECT_EQ(platform::SecretStore::secretService(platform::paths::dataDirectory()), nullptr);
  platform::SecretStore::resetStandard();
  auto& standard = platform::SecretStore::standard();
  EXPECT_EQ(standard.kind(), platform::SecretStore::Kind::File);
  ASSERT_TRUE(standard.set("svc", "acct", "in-the-file"));
  EXPECT_TRUE(fs::exists(platform::paths::dataDirectory() / "Keychain" / "items.json"));
  EXPECT_TRUE(standard.removeService("svc"));
  platform::SecretStore::resetStandard();
  if (!savedBus.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
  if (savedRuntime.empty()) unsetenv("XDG_RUNTIME_DIR"); else setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

}  // namespace
