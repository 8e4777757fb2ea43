#include "support/TestHome.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

namespace tessara::testing {

TestHome::TestHome() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tessara-test-XXXXXX").string();
  if (char* made = ::mkdtemp(tmpl.data())) path_ = made;
  ::setenv("TESSARA_HOME", path_.c_str(), 1);
  platform::UserDefaults::resetStandard();
  platform::SecretStore::resetStandard();
}

TestHome::~TestHome() {
  // The stores let go of this folder first: the defaults write themselves out when they go, and
  // going after the folder was removed they made it again (thousands of folders left in /tmp a run).
  platform::UserDefaults::resetStandard();
  platform::SecretStore::resetStandard();
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace tessara::testing
