#pragma once
// MD5 (RFC 1321): the library carries its own digest for the HTTP relay's authentication key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct x_md5_ctx {
  uint32_t state[4];
  uint64_t count;  // bytes
  uint8_t buffer[64];
};

void x_md5_init(x_md5_ctx* ctx);
void x_md5_update(x_md5_ctx* ctx, const void* data, size_t n);
void x_md5_final(x_md5_ctx* ctx, uint8_t digest[16]);
// Digest of a text as 32 lower-case hexadecimal digits.
std::string x_md5_hex(std::string_view text);
