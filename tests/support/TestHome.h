#pragma once
// A fresh data directory for a test program: $TESSARA_HOME points at it while it lives.
#include <filesystem>

namespace tessara::testing {

class TestHome {
 public:
  TestHome();
  ~TestHome();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tessara::testing
