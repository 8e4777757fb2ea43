#pragma once
// Linear byte buffer with a read and a write position. It never grows by itself: its size is set
// by x_buff_alloc. Each buffer has its own lock; every operation takes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

struct x_buff {
  std::recursive_mutex lock;
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  size_t rd = 0;  // read position
  size_t wr = 0;  // write position
};

int x_buff_init(x_buff* b);
int x_buff_alloc(x_buff* b, size_t size);
int x_buff_free(x_buff* b);
// Appends all n bytes (bytes none: only advances the write position over data placed there).
int x_buff_write(x_buff* b, const uint8_t* bytes, size_t n);
// Appends as many of the n bytes as fit; the count written, or -1997 when nothing fits.
int x_buff_rearrange(x_buff* b, const uint8_t* bytes, size_t n);
// Makes n bytes of room after the write position.
int x_buff_reserve(x_buff* b, size_t n);
// The write position (for data placed directly after x_buff_reserve).
uint8_t* x_buff_tail(x_buff* b);
// The read position if at least n bytes are buffered, else none.
const uint8_t* x_buff_peek(x_buff* b, size_t n);
size_t x_buff_len(x_buff* b);
size_t x_buff_free_len(x_buff* b);
// Takes up to n bytes (copied when dst is given); the count.
size_t x_buff_read_data(x_buff* b, uint8_t* dst, size_t n);
