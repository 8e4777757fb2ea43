#pragma once
// The codec of discovery datagrams: Base64 with two alphabets. Alphabet 0 is the packet alphabet
// (our own ordering of the 64 Base64 characters with "$" as padding, shared with the devices through
// resources/settings/wcp.json); any other selector is the standard RFC 4648 alphabet with "=".
// The lookup tables are process-wide and read-only once filled.
#include <cstddef>
#include <cstdint>
#include <string>

// Fills the reverse lookup tables (padding characters map to 255). 0 on success, -1 when the
// packet alphabet of the settings is not a reordering of the standard 64 characters.
int wcp_base64_init();
// Writes 4 * ceil(len / 3) characters and a zero byte; returns the number of characters, or -1
// (writing nothing) when they and the zero byte do not fit `capacity`.
int wcp_base64_encode(const uint8_t* in, size_t len, char* out, size_t capacity, int alphabet);
// Decodes groups of four characters (a short last group as if padded); writes a zero byte after the data and stores the
// decoded length in *capacity. -1 when len is 0 or 3 * len / 4 is not below *capacity.
// Characters outside the alphabet are not rejected (they decode as zero bits).
int wcp_base64_decode(const char* in, size_t len, uint8_t* out, size_t* capacity, int alphabet);

namespace wcp {
// Reads the packet alphabet from resources/settings/wcp.json (wcp_settings.cpp).
std::string packetAlphabetFromSettings();
// The packet alphabet the module uses (from the settings).
const std::string& packetAlphabet();
// Convenience forms used by the controller and the simulated devices. `ok` is false on failure.
std::string encode(const std::string& bytes, int alphabet, bool* ok = nullptr);
std::string decode(const std::string& chars, int alphabet, bool* ok = nullptr);
// Standard Base64 of a field value; and its reading back as ASCII text ("" when it does not
// decode or is not plain ASCII).
std::string fieldEncode(const std::string& value);
std::string fieldDecodeAscii(const std::string& value);
// A network name as the device sent it: every decoded byte kept (any script, any separator the
// list itself uses), "" when the value is not standard Base64.
std::string fieldDecodeBytes(const std::string& value);
bool isAscii(const std::string& text);
}  // namespace wcp
