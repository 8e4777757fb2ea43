#pragma once
// MD5 (RFC 1321) for the HTTP relay's authentication key: the library's digest interface, computed
// by OpenSSL.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

struct x_md5_ctx {
  struct free_evp {
    void operator()(evp_md_ctx_st* p) const;
  };
  std::unique_ptr<evp_md_ctx_st, free_evp> evp;  // released by x_md5_final or with the context
};

void x_md5_init(x_md5_ctx* ctx);
void x_md5_update(x_md5_ctx* ctx, const void* data, size_t n);
// Writes the digest and ends the context (x_md5_init starts it again).
void x_md5_final(x_md5_ctx* ctx, uint8_t digest[16]);
// Digest of a text as 32 lower-case hexadecimal digits.
std::string x_md5_hex(std::string_view text);
