#pragma once
// Small string and byte helpers shared by the library's modules.
#include <cstddef>
#include <cstdint>

// First place within the first n bytes of text where pattern occurs, letters compared without
// case; none when text is missing or n is 0; text itself for an empty pattern.
const char* x_strcasestr_n(const char* text, const char* pattern, size_t n);
// n random bytes, none of them 0, avoiding the excluded values of the first eight positions;
// 0, or -996 when a position needed more than 1000 draws.
int x_random_bytes(uint8_t* dst, size_t n);
// n bytes to standard error, 16 a line, hex then printable characters.
void x_hex_dump(const uint8_t* bytes, size_t n);
