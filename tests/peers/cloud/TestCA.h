#pragma once
// A certificate authority made when a test starts: its own self-signed root and server
// certificates it signs for names under a test domain (e.g. "*.cloud.test"). A client that takes
// the root as its CA file trusts exactly these servers; a second TestCA plays a foreign authority
// whose certificates for the same names must be refused.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "peers/TlsCert.h"

namespace tessara::peers {

class TestCA {
 public:
  explicit TestCA(const std::string& name = "Tessara Test Root");
  ~TestCA();
  TestCA(const TestCA&) = delete;
  TestCA& operator=(const TestCA&) = delete;

  // A server certificate for these DNS names (wildcards allowed), signed by this authority.
  std::shared_ptr<const TlsCert> issue(const std::vector<std::string>& dnsNames) const;
  const std::string& rootPem() const { return rootPem_; }
  // Writes the root as PEM, for a client's CA file.
  std::filesystem::path writeRoot(const std::filesystem::path& file) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string rootPem_;
};

}  // namespace tessara::peers
