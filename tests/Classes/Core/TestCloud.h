#pragma once
// The cloud simulator the hub's road tests sign in to: HTTPS with a test CA written to a file,
// names under "cloud.test" resolved to the peer on 127.0.0.1, and the integrator pointed at it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/KeychainHelper.h"
#include "Classes/Core/TessaraAccountHandler.h"
#include "libs/TessaraServiceIntegrator/CloudFixture.h"
#include "libs/TessaraServiceIntegrator/OpenAccessAPI.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/cloud/CloudRestPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

namespace tessara::testing {

class TestCloud {
 public:
  // tag names the CA file; targetSite is the sign-in redirect's "target_site" (empty: not sent).
  explicit TestCloud(const std::string& tag, std::string targetSite = "wwwapi.cloud.test") {
    caFile =
        ca.writeRoot(std::filesystem::temp_directory_path() / (tag + "-ca-" + std::to_string(::getpid()) + ".pem"));
    tessara::peers::CloudRestPeer::Options o;
    o.certificate = ca.issue({"*.cloud.test", "cloud.test"});
    o.clientId = liteEdition()["client_id"].get<std::string>();
    o.clientSecret = liteEdition()["client_secret"].get<std::string>();
    o.targetSite = std::move(targetSite);
    peer = std::make_unique<tessara::peers::CloudRestPeer>(o);
  }
  ~TestCloud() {
    peer.reset();
    std::filesystem::remove(caFile);
  }
  TestCloud(const TestCloud&) = delete;
  TestCloud& operator=(const TestCloud&) = delete;

  // Short time-outs, one attempt, the test CA; the cloud's names (and those of extra peers on the
  // given ports) on 127.0.0.1.
  OpenAccessAPI::NetOptions netOptions(std::vector<uint16_t> ports = {}) const {
    OpenAccessAPI::NetOptions n;
    n.trustedSuffixes = {"cloud.test"};
    n.timeoutSeconds = 20;
    n.attempts = 1;
    n.renewals = 1;
    n.caFile = caFile.string();
    ports.push_back(peer->port());
    for (uint16_t port : ports)
      for (const char* name : {"api.cloud.test", "eu.cloud.test", "us.cloud.test", "www.cloud.test"})
        n.resolve.push_back(std::string(name) + ":" + std::to_string(port) + ":127.0.0.1");
    return n;
  }
  void connect(TessaraServiceIntegrator& integrator, std::vector<uint16_t> ports = {}) const {
    integrator.setCloudNetOptions(netOptions(std::move(ports)), "api.cloud.test:" + std::to_string(peer->port()));
  }

  tessara::peers::TestCA ca;
  std::filesystem::path caFile;
  std::unique_ptr<tessara::peers::CloudRestPeer> peer;
};

// The application as the edition whose client the cloud simulator knows, for the life of the
// scope; the bundle's name and identifier are put back at its end.
class LiteEditionScope {
 public:
  LiteEditionScope()
      : name_(platform::app::infoString("CFBundleName")), identifier_(platform::app::infoString("CFBundleIdentifier")) {
    platform::app::setInfo("CFBundleName", "Tessara Lite");
    platform::app::setInfo("CFBundleIdentifier", "com.example.tessaralite");
  }
  ~LiteEditionScope() {
    platform::app::setInfo("CFBundleName", name_);
    platform::app::setInfo("CFBundleIdentifier", identifier_);
  }
  LiteEditionScope(const LiteEditionScope&) = delete;
  LiteEditionScope& operator=(const LiteEditionScope&) = delete;

 private:
  std::string name_, identifier_;
};

// What a sign-in leaves on the phone (account defaults, the account password, the app's UUID, the
// cloud token), so the next test starts as a phone that never signed in; plus a test's own keys.
inline void clearStoredAccount(std::initializer_list<const char*> moreKeys = {}) {
  auto& d = platform::UserDefaults::standard();
  for (const char* k : {"username", "password", "password_saved", "signin", "app_uuid", "oa_token", "oa_region",
                        "oa_usersite", "oa_host", "email_verified", "account_expired", "tos", "keyCountdown"})
    d.removeObjectForKey(k);
  for (const char* k : moreKeys) d.removeObjectForKey(k);
  d.synchronize();
  KeychainHelper::removeValueForKey("app_uuid");
  KeychainHelper::removeValueForKey(TessaraAccountHandler::kPasswordItem);
  platform::SecretStore::standard().remove(OpenAccessAPI::kTokenService, "current");
}

}  // namespace tessara::testing
