/*
 * Keeps the unread bytes in one contiguous block between rd and wr, so a reader can use them
 * through a plain pointer. Space before rd is won back by moving that block to the front: writes
 * and reserves do it through shuffle_for when needed, x_buff_rearrange whenever rd is above 0. To
 * fill the buffer without a copy, call x_buff_reserve, place data at x_buff_tail, then
 * x_buff_write with null bytes. Pointers from tail or peek go stale once a later call moves or
 * replaces the storage.
 */
#include "x_buff.h"

#include <cstring>

#include "tsa_error.h"
#include "x_log.h"

namespace {
constexpr const char* kTagXBuff = "X_BUFF";
using Guard = std::lock_guard<std::recursive_mutex>;

// Moves the data to the start when that helps: at least 2048 bytes consumed, or enough room made.
void shuffle_for(x_buff* b, size_t n) {
  // With size 4096, rd 1000, wr 4000 and n 1000, the tail is too short, but 1096 bytes are free in
  // total, so the 3000 unread bytes move and wr becomes 3000.
  if (b->wr + n <= b->size || b->rd == 0) return;
  size_t len = b->wr - b->rd;
  if (b->rd >= 2048 || b->size - len >= n) {
    std::memmove(b->data.get(), b->data.get() + b->rd, len);
    b->rd = 0;
    b->wr = len;
  }
}
}  // namespace

int x_buff_init(x_buff* b) {
  if (b == nullptr) return TSA_ERR_BUFF_INVALID;
  Guard g(b->lock);
  b->data.reset();
  b->size = b->rd = b->wr = 0;
  return 0;
}

int x_buff_alloc(x_buff* b, size_t size) {
  if (b == nullptr) return TSA_ERR_BUFF_INVALID;
  Guard g(b->lock);
  // Allocated before the old storage is dropped, so a failure leaves the buffer and its contents
  // unchanged.
  std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[size]);
  if (!p) {
    XLOG_E(kTagXBuff, X_TAG_ERROR " Error (re)allocating memory\n");
    return TSA_ERR_BUFF_ALLOC_FAILED;
  }
  b->data = std::move(p);
  b->size = size;
  b->rd = b->wr = 0;
  return 0;
}

int x_buff_free(x_buff* b) {
  if (b == nullptr) return TSA_ERR_BUFF_INVALID;
  Guard g(b->lock);
  b->data.reset();
  b->size = b->rd = b->wr = 0;
  return 0;
}

int x_buff_write(x_buff* b, const uint8_t* bytes, size_t n) {
  if (b == nullptr || !b->data) return TSA_ERR_BUFF_INVALID;
  Guard g(b->lock);
  shuffle_for(b, n);
  if (b->wr + n > b->size) return TSA_ERR_BUFF_ALLOC_FAILED;
  if (bytes != nullptr && n > 0) std::memcpy(b->data.get() + b->wr, bytes, n);
  b->wr += n;
  return 0;
}

int x_buff_rearrange(x_buff* b, const uint8_t* bytes, size_t n) {
  if (b == nullptr || !b->data) return TSA_ERR_BUFF_INVALID;
  Guard g(b->lock);
  size_t len = b->wr - b->rd;
  if (b->rd > 0) {
    std::memmove(b->data.get(), b->data.get() + b->rd, len);
    b->rd = 0;
    b->wr = len;
  }
  size_t room = b->size - b->wr;
  size_t take = n < room ? n : room;
  // Also reached when n is 0, so a zero-length append reports this error, not 0.
  if (take == 0) return TSA_ERR_BUFF_OUTOFMEM;
  if (bytes != nullptr) std::memcpy(b->data.get() + b->wr, bytes, take);
  b->wr += take;
  return static_cast<int>(take);
}

int x_buff_reserve(x_buff* b, size_t n) {
  if (b == nullptr || !b->data) return TSA_ERR_BUFF_INVALID;
  Guard g(b->lock);
  shuffle_for(b, n);
  return b->wr + n <= b->size ? 0 : TSA_ERR_BUFF_ALLOC_FAILED;
}

uint8_t* x_buff_tail(x_buff* b) {
  Guard g(b->lock);
  return b->data ? b->data.get() + b->wr : nullptr;
}

const uint8_t* x_buff_peek(x_buff* b, size_t n) {
  if (b == nullptr || !b->data) return nullptr;
  Guard g(b->lock);
  return b->wr - b->rd >= n ? b->data.get() + b->rd : nullptr;
}

size_t x_buff_len(x_buff* b) {
  if (b == nullptr) return 0;
  Guard g(b->lock);
  return b->wr - b->rd;
}

size_t x_buff_free_len(x_buff* b) {
  if (b == nullptr) return 0;
  Guard g(b->lock);
  return b->size - (b->wr - b->rd);
}

size_t x_buff_read_data(x_buff* b, uint8_t* dst, size_t n) {
  if (b == nullptr || !b->data) return 0;
  Guard g(b->lock);
  size_t len = b->wr - b->rd;
  size_t take = n < len ? n : len;
  if (dst != nullptr && take > 0) std::memcpy(dst, b->data.get() + b->rd, take);
  b->rd += take;
  // Rewinding an emptied buffer gives the whole size back to the next write without a memmove.
  if (b->rd == b->wr) b->rd = b->wr = 0;
  return take;
}
