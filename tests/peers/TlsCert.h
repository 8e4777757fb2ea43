#pragma once
// A self-signed server certificate made when a test starts (EC P-256, valid for 127.0.0.1, ::1 and
// "localhost"), so HTTPS peers never ship a key in the tree.
#include <filesystem>
#include <memory>
#include <string>

namespace tessara::peers {

class TlsCert {
 public:
  // Makes a fresh key pair and certificate; commonName is also the issuer (self-signed).
  static std::shared_ptr<const TlsCert> generate(const std::string& commonName = "tessara-test-peer");
  // A certificate made elsewhere (e.g. signed by a test CA), with its key; both PEM.
  static std::shared_ptr<const TlsCert> fromPem(std::string certificatePem, std::string privateKeyPem,
                                                std::string sha256Hex);

  const std::string& certificatePem() const { return certPem_; }
  const std::string& privateKeyPem() const { return keyPem_; }
  // SHA-256 of the certificate's DER form, 64 lower-case hexadecimal digits (what a pin holds).
  const std::string& sha256Hex() const { return sha256Hex_; }
  // Writes the certificate as PEM (for a client that trusts it as its CA file).
  std::filesystem::path writeCertificate(const std::filesystem::path& file) const;

 private:
  std::string certPem_;
  std::string keyPem_;
  std::string sha256Hex_;
};

}  // namespace tessara::peers
