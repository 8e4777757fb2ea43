/*
 * Makes a throwaway certificate authority in memory with OpenSSL and signs server certificates
 * with it. The constructor creates the root key and self-signed root; issue() then creates a
 * separate key for each certificate and signs with the root's key. Both take the shared basic
 * fields from newCertificate, set issuer and extensions next, and sign last, because the signature
 * covers all that comes before it. Failed key generation, extension or signing ends in a
 * runtime_error.
 */
#include "peers/cloud/TestCA.h"

#include <fstream>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "peers/OpenSslObjects.h"

namespace tessara::peers {

namespace {

using ssl::BioPtr;
using ssl::bioText;
using ssl::PkeyPtr;
using ssl::X509Ptr;

// Subject and issuer go into the context because some values are computed from them: "hash"
// digests the public key of cert, and "keyid" copies the issuer's subject key identifier, so both
// must be set already. X509_add_ext stores its own copy, hence the free.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509Ptr newCertificate(EVP_PKEY* key, const std::string& commonName) {
  X509Ptr cert(X509_new());
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear the serial fits eight DER bytes; a first byte of 0x80 or more would
  // need a zero byte in front.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting an hour back lets a client with a slightly slow clock accept the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  return cert;
}

std::string pemOf(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return bioText(bio.get());
}

}  // namespace

struct TestCA::Impl {
  PkeyPtr key;
  X509Ptr root;
};

TestCA::TestCA(const std::string& name) : impl_(std::make_unique<Impl>()) {
  impl_->key.reset(EVP_EC_gen("P-256"));
  if (!impl_->key) throw std::runtime_error("key generation failed");
  impl_->root = newCertificate(impl_->key.get(), name);
  X509_set_issuer_name(impl_->root.get(), X509_get_subject_name(impl_->root.get()));
  addExtension(impl_->root.get(), impl_->root.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(impl_->root.get(), impl_->root.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(impl_->root.get(), impl_->root.get(), NID_subject_key_identifier, "hash");
  if (X509_sign(impl_->root.get(), impl_->key.get(), EVP_sha256()) == 0) throw std::runtime_error("root signing");
  rootPem_ = pemOf(impl_->root.get());
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TestCA::~TestCA() = default;

std::shared_ptr<const TlsCert> TestCA::issue(const std::vector<std::string>& dnsNames) const {
  PkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("key generation failed");
  X509Ptr cert = newCertificate(key.get(), dnsNames.empty() ? "server" : dnsNames.front());
  X509_set_issuer_name(cert.get(), X509_get_subject_name(impl_->root.get()));
  std::string san;
  // {"a.test", "b.test"} becomes "DNS:a.test,DNS:b.test"; an empty list leaves out the extension
  // and uses "server" as common name.
  for (const std::string& n : dnsNames) san += (san.empty() ? "DNS:" : ",DNS:") + n;
  addExtension(cert.get(), impl_->root.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), impl_->root.get(), NID_ext_key_usage, "serverAuth");
  addExtension(cert.get(), impl_->root.get(), NID_subject_key_identifier, "hash");
  addExtension(cert.get(), impl_->root.get(), NID_authority_key_identifier, "keyid");
  if (!san.empty()) addExtension(cert.get(), impl_->root.get(), NID_subject_alt_name, san);
  if (X509_sign(cert.get(), impl_->key.get(), EVP_sha256()) == 0) throw std::runtime_error("certificate signing");

  BioPtr keyBio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  // The digest covers the finished certificate with its signature, so it must follow signing; 32
  // bytes become 64 lowercase hex digits.
  X509_digest(cert.get(), EVP_sha256(), md, &mdLen);
  static const char* hex = "0123456789abcdef";
  std::string sha;
  for (unsigned i = 0; i < mdLen; ++i) {
    sha.push_back(hex[md[i] >> 4]);
    sha.push_back(hex[md[i] & 15]);
  }
  return TlsCert::fromPem(pemOf(cert.get()), bioText(keyBio.get()), sha);
}

std::filesystem::path TestCA::writeRoot(const std::filesystem::path& file) const {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << rootPem_;
  return file;
}

}  // namespace tessara::peers
