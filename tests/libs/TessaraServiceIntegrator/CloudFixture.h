#pragma once
// A test CA for names under "cloud.test", the simulated cloud with a certificate from it, and a
// REST client that resolves those names to the peer on 127.0.0.1 and trusts only that CA. The run
// loop's clock is virtual, so request time-outs are stepped, not waited for.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libs/TessaraServiceIntegrator/OpenAccessAPI.h"
#include "peers/cloud/CloudRestPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

namespace tessara::testing {

class RecordingOADelegate : public OpenAccessAPIDelegate {
 public:
  struct Result {
    std::any result;
    int64_t command;
    int64_t code;
    platform::Value json() const {
      if (auto v = std::any_cast<platform::Value>(&result)) return *v;
      return platform::Value();
    }
    bool none() const { return !result.has_value(); }
  };
  void onResult(const std::any& result, int64_t command, int64_t code) override {
    results.push_back({result, command, code});
  }
  size_t count(int64_t command) const {
    size_t n = 0;
    for (const auto& r : results) n += r.command == command;
    return n;
  }
  const Result* last(int64_t command) const {
    for (auto it = results.rbegin(); it != results.rend(); ++it)
      if (it->command == command) return &*it;
    return nullptr;
  }
  std::vector<Result> results;
};

inline platform::Value liteEdition() {
  return platform::settings("cloud")["editions"]["lite"];
}

class CloudRestTest : public ::testing::Test {
 protected:
  static constexpr const char* kDomain = "cloud.test";

  void SetUp() override {
    loop().useVirtualClock(true);
    // The bundle's name belongs to the whole program: later tests read the one it started with.
    savedBundleName_ = platform::app::infoString("CFBundleName");
    platform::app::setInfo("CFBundleName", "Tessara Lite");
    clearStoredState();
    caFile =
        ca.writeRoot(std::filesystem::temp_directory_path() / ("cloudrest-ca-" + std::to_string(::getpid()) + ".pem"));
    peer = makePeer(ca);
  }
  void TearDown() override {
    if (api) api->cancel();
    api.reset();
    loop().runUntilIdle();
    peer.reset();
    loop().useVirtualClock(false);
    std::filesystem::remove(caFile);
    platform::app::setInfo("CFBundleName", savedBundleName_);
  }

  static platform::RunLoop& loop() { return platform::RunLoop::main(); }

  static void clearStoredState() {
    auto& d = platform::UserDefaults::standard();
    for (const char* k :
         {"oa_token", "oa_region", "oa_usersite", "oa_host", "email_verified", "account_expired", "tos"})
      d.removeObjectForKey(k);
    d.synchronize();
    platform::SecretStore::standard().remove(OpenAccessAPI::kTokenService, "current");
  }

  std::unique_ptr<peers::CloudRestPeer> makePeer(const peers::TestCA& authority, const std::string& apiSite = {}) {
    peers::CloudRestPeer::Options o;
    o.certificate = authority.issue({std::string("*.") + kDomain, kDomain});
    o.clientId = liteEdition()["client_id"].get<std::string>();
    o.clientSecret = liteEdition()["client_secret"].get<std::string>();
    o.apiSite = apiSite;
    o.targetSite = "wwwapi.cloud.test";
    return std::make_unique<peers::CloudRestPeer>(o);
  }

  std::string host(const std::string& name, uint16_t port) const { return name + ":" + std::to_string(port); }
  std::string apiHost() const { return host("api.cloud.test", peer->port()); }

  OpenAccessAPI::NetOptions options(std::vector<uint16_t> ports = {}) const {
    OpenAccessAPI::NetOptions o;
    o.trustedSuffixes = {kDomain};
    o.timeoutSeconds = 20;
    o.attempts = 3;
    o.renewals = 2;
    o.caFile = caFile.string();
    if (ports.empty()) ports.push_back(peer->port());
    for (uint16_t p : ports)
      for (const char* name : {"api.cloud.test", "eu.cloud.test", "us.cloud.test", "www.cloud.test", "evil.example"})
        o.resolve.push_back(std::string(name) + ":" + std::to_string(p) + ":127.0.0.1");
    return o;
  }

  void makeClient(const std::string& hostAndPort = {}) {
    api = OpenAccessAPI::initWithSite(hostAndPort.empty() ? apiHost() : hostAndPort, options());
    delegate = std::make_shared<RecordingOADelegate>();
    api->setDelegate(delegate);
  }

  bool waitFor(const std::function<bool()>& pred) { return loop().runUntil(pred, std::chrono::seconds(10)); }
  // Waits on real sockets, moving the virtual clock by `step` seconds whenever the predicate does
  // not hold yet (renewals wait out a back-off on the loop's clock).
  bool waitAdvancing(const std::function<bool()>& pred, double step = 0.5, double limit = 90) {
    for (double t = 0; t <= limit; t += step) {
      if (loop().runUntil(pred, std::chrono::milliseconds(200))) return true;
      loop().advanceSeconds(step);
    }
    return pred();
  }
  bool waitForResult(int64_t command, size_t count = 1) {
    return waitFor([&] { return delegate->count(command) >= count; });
  }
  // Signs in by way of command 23 (which needs the user's token).
  void signIn() {
    api->setUserInfoWithAccount("user@example.com", "secret-pass");
    ASSERT_EQ(api->oaAPI(23), 0);
    ASSERT_TRUE(waitForResult(23));
    ASSERT_FALSE(api->accessToken().empty());
  }
  // The requests of one path, in order.
  std::vector<peers::HttpPeerRequest> requestsOf(const std::string& path) const {
    std::vector<peers::HttpPeerRequest> out;
    for (auto& r : peer->requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  peers::TestCA ca;
  std::filesystem::path caFile;
  std::unique_ptr<peers::CloudRestPeer> peer;
  std::shared_ptr<OpenAccessAPI> api;
  std::shared_ptr<RecordingOADelegate> delegate;

 private:
  std::string savedBundleName_;
};

}  // namespace tessara::testing
