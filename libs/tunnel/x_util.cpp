/*
 * Searches text without regard to case, draws random non-zero bytes under configured exclusions
 * and prints hex dumps. The functions are independent of each other; only the random generator
 * keeps state, which its callers share behind a mutex.
 */
#include "x_util.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "tsa_error.h"
#include "tsa_settings.h"

const char* x_strcasestr_n(const char* text, const char* pattern, size_t n) {
  if (text == nullptr || n == 0) return nullptr;
  if (pattern == nullptr || pattern[0] == '\0') return text;
  size_t plen = std::strlen(pattern);
  // The text is not zero-terminated within n bytes in general: stop at n or at a terminator.
  size_t tlen = strnlen(text, n);
  if (plen > tlen) return nullptr;
  // With 5 bytes of text and a pattern of 3, i runs from 0 to 2, so text[i + k] never passes tlen.
  for (size_t i = 0; i + plen <= tlen; ++i) {
    size_t k = 0;
    while (k < plen && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                           std::tolower(static_cast<unsigned char>(pattern[k])))
      ++k;
    if (k == plen) return text + i;
  }
  return nullptr;
}

int x_random_bytes(uint8_t* dst, size_t n) {
  static std::mutex lock;
  static std::mt19937 gen{std::random_device{}()};
  const auto& excluded = tsa_config().random_excluded;
  std::lock_guard<std::mutex> guard(lock);
  for (size_t i = 0; i < n; ++i) {
    int draws = 0;
    for (;;) {
      // Ends the loop when the exclusions leave a position no value; bytes already written stay in
      // dst.
      if (++draws > 1000) return TSA_ERR_RANDOM_STRING;
      auto v = static_cast<uint8_t>(gen() & 0xFF);
      if (v == 0) continue;
      bool bad = false;
      if (i < 8) {
        for (const auto& [pos, value] : excluded) {
          if (pos == static_cast<int>(i) && value == v) bad = true;
        }
      }
      if (bad) continue;
      dst[i] = v;
      break;
    }
  }
  return 0;
}

void x_hex_dump(const uint8_t* bytes, size_t n) {
  if (bytes == nullptr) return;
  for (size_t off = 0; off < n; off += 16) {
    char line[128];
    size_t pos = 0;
    // For n = 20 the second line has cnt 4; the other 12 cells become blanks so the character
    // column stays aligned.
    size_t cnt = n - off < 16 ? n - off : 16;
    for (size_t i = 0; i < 16; ++i) {
      if (i < cnt)
        pos += std::snprintf(line + pos, sizeof line - pos, "%02X ", bytes[off + i]);
      else
        pos += std::snprintf(line + pos, sizeof line - pos, "   ");
      if (i == 7) line[pos++] = ' ';
    }
    for (size_t i = 0; i < cnt; ++i)
      line[pos++] = std::isprint(bytes[off + i]) ? static_cast<char>(bytes[off + i]) : ' ';
    line[pos] = '\0';
    std::fprintf(stderr, "\t\t: %s\n", line);
  }
}
