#include "x_md5.h"

#include <openssl/evp.h>

#include <cstring>

void x_md5_ctx::free_evp::operator()(evp_md_ctx_st* p) const {
  EVP_MD_CTX_free(p);
}

void x_md5_init(x_md5_ctx* ctx) {
  ctx->evp.reset(EVP_MD_CTX_new());
  if (ctx->evp && EVP_DigestInit_ex(ctx->evp.get(), EVP_md5(), nullptr) != 1) ctx->evp.reset();
}

void x_md5_update(x_md5_ctx* ctx, const void* data, size_t n) {
  if (ctx->evp && EVP_DigestUpdate(ctx->evp.get(), data, n) != 1) ctx->evp.reset();
}

void x_md5_final(x_md5_ctx* ctx, uint8_t digest[16]) {
  unsigned int len = 0;
  // Only an allocation failure gets here without a context: the zero digest is then never a key
  // the relay accepts, which is reported as a refused request.
  if (!ctx->evp || EVP_DigestFinal_ex(ctx->evp.get(), digest, &len) != 1 || len != 16) std::memset(digest, 0, 16);
  ctx->evp.reset();
}

std::string x_md5_hex(std::string_view text) {
  x_md5_ctx ctx;
  x_md5_init(&ctx);
  x_md5_update(&ctx, text.data(), text.size());
  uint8_t d[16];
  x_md5_final(&ctx, d);
  static const char* hex = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    out[i * 2] = hex[d[i] >> 4];
    out[i * 2 + 1] = hex[d[i] & 15];
  }
  return out;
}
