/*
 * Builds a P-256 key and a self-signed X.509 certificate in memory with OpenSSL, then keeps both
 * as PEM text beside the certificate's SHA-256 digest. generate sets the certificate's fields
 * first and signs last, because the signature covers them; the PEM text and the digest are taken
 * only from the signed result. fromPem stores the texts it is given as they are, without parsing
 * them or comparing the digest.
 */
#include "peers/TlsCert.h"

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

// The context names cert as both issuer and subject, so the value "hash" is computed from the
// certificate's own public key, which must already be set. X509_add_ext stores a copy, so ext is
// freed here.
void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

std::shared_ptr<const TlsCert> TlsCert::generate(const std::string& commonName) {
  PkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("key generation failed");
  X509Ptr cert(X509_new());
  // The encoded version counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit keeps the serial below 2^63, so its DER integer needs no extra leading
  // zero byte.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting an hour back tolerates a client clock that runs up to an hour behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert.get(), name);
  addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert.get(), NID_subject_key_identifier, "hash");
  addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw std::runtime_error("certificate signing failed");

  auto out = std::make_shared<TlsCert>();
  BioPtr certBio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(certBio.get(), cert.get());
  out->certPem_ = bioText(certBio.get());
  BioPtr keyBio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  out->keyPem_ = bioText(keyBio.get());

  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdLen = 0;
  X509_digest(cert.get(), EVP_sha256(), md, &mdLen);
  static const char* hex = "0123456789abcdef";
  for (unsigned i = 0; i < mdLen; ++i) {
    // High half first: the byte 0xA7 becomes "a7".
    out->sha256Hex_.push_back(hex[md[i] >> 4]);
    out->sha256Hex_.push_back(hex[md[i] & 15]);
  }
  return out;
}

std::shared_ptr<const TlsCert> TlsCert::fromPem(std::string certificatePem, std::string privateKeyPem,
                                                std::string sha256Hex) {
  auto out = std::make_shared<TlsCert>();
  out->certPem_ = std::move(certificatePem);
  out->keyPem_ = std::move(privateKeyPem);
  out->sha256Hex_ = std::move(sha256Hex);
  return out;
}

std::filesystem::path TlsCert::writeCertificate(const std::filesystem::path& file) const {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the path is returned.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << certPem_;
  return file;
}

}  // namespace tessara::peers
