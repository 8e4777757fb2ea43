/*
 * Converts bytes to Base64 text and back, in either the packet alphabet or the standard one.
 * Whichever call comes first fills the shared lookup tables, and later calls only read them. The
 * wcp_base64 functions do the bit work in buffers the caller provides. The string functions in
 * namespace wcp size those buffers, call them and turn a failure into an empty string. The field
 * functions build on these with the standard alphabet and add their own checks on what they
 * accept.
 */
#include "wcp_base64.h"

#include <array>
#include <mutex>
#include <vector>

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Outside the 0 to 63 range of real character values, so padding cannot be mistaken for data.
constexpr uint8_t kPadMarker = 255;

// The reverse arrays start at zero, so a character that was never entered reads as value 0, the
// same as the alphabet's first character.
struct Tables {
  std::string packet;  // 64 characters
  std::array<uint8_t, 256> packetReverse{};
  std::array<uint8_t, 256> standardReverse{};
  bool ok = false;
};

// Exactly 64 characters with each standard one present once leaves no room for a foreign or
// repeated character.
bool isReordering(const std::string& a) {
  if (a.size() != 64) return false;
  std::array<int, 256> seen{};
  for (unsigned char c : a) ++seen[c];
  for (int i = 0; i < 64; ++i)
    if (seen[static_cast<unsigned char>(kStandard[i])] != 1) return false;
  return true;
}

// Filled once: the controller calls init at every creation, and the simulated devices decode on
// their own threads, so the tables are never rewritten after the first fill.
const Tables& tables() {
  static Tables t;
  static std::once_flag once;
  // Threads that arrive during the first fill wait here until it is done, so none sees half-filled
  // tables.
  std::call_once(once, [] {
    t.packet = wcp::packetAlphabetFromSettings();
    if (!isReordering(t.packet)) return;
    for (int i = 0; i < 64; ++i) {
      t.packetReverse[static_cast<unsigned char>(t.packet[i])] = static_cast<uint8_t>(i);
      t.standardReverse[static_cast<unsigned char>(kStandard[i])] = static_cast<uint8_t>(i);
    }
    t.packetReverse['$'] = kPadMarker;
    t.standardReverse['='] = kPadMarker;
    t.ok = true;
  });
  return t;
}

}  // namespace

int wcp_base64_init() {
  return tables().ok ? 0 : -1;
}

int wcp_base64_encode(const uint8_t* in, size_t len, char* out, size_t capacity, int alphabet) {
  const Tables& t = tables();
  if (alphabet == 0 && !t.ok) return -1;
  const char* chars = alphabet == 0 ? t.packet.data() : kStandard;
  const char pad = alphabet == 0 ? '$' : '=';
  // Each started group of three bytes costs four characters: 4 bytes give 4 * (6 / 3) = 8, and the
  // zero byte raises the needed capacity to 9. The INT32_MAX bound keeps the count within the int
  // that is returned.
  const size_t n = 4 * ((len + 2) / 3);
  if (out == nullptr || n + 1 > capacity || n > static_cast<size_t>(INT32_MAX)) return -1;
  size_t o = 0;
  for (size_t i = 0; i < len; i += 3) {
    const uint32_t b0 = in[i];
    const uint32_t b1 = i + 1 < len ? in[i + 1] : 0;
    const uint32_t b2 = i + 2 < len ? in[i + 2] : 0;
    // A single byte 0x4D gives v = 0x4D0000, whose top two six-bit parts are 19 and 16. In the
    // standard alphabet that is "TQ", followed by two padding characters.
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    out[o++] = chars[(v >> 18) & 0x3F];
    out[o++] = chars[(v >> 12) & 0x3F];
    out[o++] = i + 1 < len ? chars[(v >> 6) & 0x3F] : pad;
    out[o++] = i + 2 < len ? chars[v & 0x3F] : pad;
  }
  out[o] = '\0';
  return static_cast<int>(o);
}

int wcp_base64_decode(const char* in, size_t len, uint8_t* out, size_t* capacity, int alphabet) {
  const Tables& t = tables();
  // The capacity must be strictly larger than the data, to leave room for the zero byte: 8
  // characters can give 6 bytes and need a capacity of 7.
  if (len == 0 || capacity == nullptr || out == nullptr || 3 * len / 4 >= *capacity) return -1;
  if (alphabet == 0 && !t.ok) return -1;
  const auto& rev = alphabet == 0 ? t.packetReverse : t.standardReverse;
  size_t o = 0;
  // A trailing group of two or three characters reads as if padded; a single one gives nothing.
  const size_t groups = (len + 3) / 4;
  for (size_t g = 0; g < groups; ++g) {
    uint8_t c[4];
    bool pad[4];
    for (size_t k = 0; k < 4; ++k) {
      const size_t i = g * 4 + k;
      c[k] = i < len ? rev[static_cast<unsigned char>(in[i])] : kPadMarker;
      pad[k] = c[k] == kPadMarker;
      // The marker's 255 is wider than six bits and would spill into the neighbouring characters'
      // bits of v.
      if (pad[k]) c[k] = 0;
    }
    const uint32_t v = (uint32_t{c[0]} << 18) | (uint32_t{c[1]} << 12) | (uint32_t{c[2]} << 6) | c[3];
    // Only the last group's padding shortens it: "xx$$" gives one byte, "x$$$" none.
    int bytes = 3;
    if (g + 1 == groups) bytes = pad[1] ? 0 : pad[2] ? 1 : pad[3] ? 2 : 3;
    if (bytes > 0) out[o++] = static_cast<uint8_t>(v >> 16);
    if (bytes > 1) out[o++] = static_cast<uint8_t>(v >> 8);
    if (bytes > 2) out[o++] = static_cast<uint8_t>(v);
  }
  out[o] = 0;
  *capacity = o;
  return static_cast<int>(o);
}

namespace wcp {

const std::string& packetAlphabet() {
  return tables().packet;
}

// Empty input is a success with an empty result, so only ok separates it from a failure. decode
// differs: empty input fails there.
std::string encode(const std::string& bytes, int alphabet, bool* ok) {
  std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int n =
      wcp_base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data(), out.size(), alphabet);
  if (ok != nullptr) *ok = n >= 0;
  return n < 0 ? std::string() : std::string(out.data(), static_cast<size_t>(n));
}

std::string decode(const std::string& chars, int alphabet, bool* ok) {
  // The two extra bytes keep the size above 3 * len / 4, as wcp_base64_decode demands, so its
  // capacity test passes.
  std::vector<uint8_t> out(3 * chars.size() / 4 + 2);
  size_t cap = out.size();
  const int n = wcp_base64_decode(chars.data(), chars.size(), out.data(), &cap, alphabet);
  if (ok != nullptr) *ok = n >= 0;
  // Built from the decoded length, so zero bytes inside the data are kept.
  return n < 0 ? std::string() : std::string(reinterpret_cast<const char*>(out.data()), cap);
}

bool isAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string fieldEncode(const std::string& value) {
  return encode(value, 1);
}

std::string fieldDecodeBytes(const std::string& value) {
  // Strict: only the standard alphabet, with at most two "=" at the end of a whole group. The
  // decoder itself reads a stray character as zero bits, which would invent a name.
  if (value.empty() || value.size() % 4 != 0) return std::string();
  const size_t pads = value.ends_with("==") ? 2 : value.ends_with('=') ? 1 : 0;
  for (size_t i = 0; i + pads < value.size(); ++i) {
    const char c = value[i];
    const bool alpha =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alpha) return std::string();
  }
  bool ok = false;
  std::string s = decode(value, 1, &ok);
  return ok ? s : std::string();
}

// More lenient than fieldDecodeBytes: a short last group is accepted and stray characters read as
// zero bits. One byte of 0x80 or above empties the whole result.
std::string fieldDecodeAscii(const std::string& value) {
  bool ok = false;
  std::string s = decode(value, 1, &ok);
  return ok && isAscii(s) ? s : std::string();
}

}  // namespace wcp
