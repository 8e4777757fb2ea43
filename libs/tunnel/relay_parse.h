#pragma once
// Parsers of what a relay server or the peer sends: the length fields of tunnel packets and the
// capability command, and the header fields of the HTTP relay's answers and download parts. They
// read only the bytes given (nothing here touches a socket), so every length a peer announces is
// checked in one place, in unsigned 64-bit arithmetic, against what the buffer and the protocol
// allow. The fuzz targets drive them directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Numbers ----

// A whole field value as a decimal length: optional blanks, digits, optional blanks, nothing else,
// at most max. False for a sign, a missing or non-decimal digit, trailing text or a value over max.
bool rp_parse_length(std::string_view text, uint64_t max, uint64_t* out);

enum : int { RP_NUM_NONE = -1, RP_NUM_OVER = -2 };
// The decimal number at the start of text (it ends at the first non-digit): 0 with the value,
// RP_NUM_NONE without a digit, RP_NUM_OVER when it exceeds max.
int rp_parse_leading(std::string_view text, uint64_t max, uint64_t* out);

// ---- Tunnel packets ----

inline constexpr size_t RP_PKT_HDR = 16;
inline constexpr size_t RP_PKT_FIXED = 1024;
inline constexpr uint32_t RP_FIXED_PAYLOAD = 1008;
inline constexpr uint32_t RP_DYN_PAYLOAD = 8176;

// The size of the packet whose header starts p (have bytes there): > 0 its size, 0 while the header
// is incomplete, -1 when its length field is out of range (the tunnel cannot be framed any more).
// Fixed lengths: always 1024. Dynamic lengths: 16 + the length field, at most 8176 of payload;
// capability commands (field 0 = capcmd_code) are 1024 bytes in both forms.
long rp_packet_size(const uint8_t* p, size_t have, bool dynamic, uint32_t capcmd_code);
// A data packet's length field against the form in force and the packet's size.
bool rp_data_len_ok(uint32_t len, bool dynamic, size_t packet_size);
// A capability command (1024 bytes): true with the sender's feature bits when its fields are valid
// (field 1 bit 0 set, field 2 = 1).
bool rp_capcmd_features(const uint8_t* pkt, size_t n, uint32_t* features);

// ---- HTTP relay ----

inline constexpr size_t RP_MAX_HEADER = 8192;
inline constexpr size_t RP_MAX_CONNECT_ANSWER = 1024;  // header and body of the connect answer
// Length of an answer or part header including its blank line: > 0, 0 while incomplete, -1 when
// no blank line ends it within max_header bytes.
long rp_header_len(const uint8_t* p, size_t n, size_t max_header = RP_MAX_HEADER);
// Position of pattern in text, letters compared without case; npos when absent.
size_t rp_find_nocase(std::string_view text, std::string_view pattern);
// The value after name (found without regard to case) up to the line end, cut at max characters
// (*cut tells). False when the field is absent.
bool rp_header_value(std::string_view header, std::string_view name, size_t max, std::string* out, bool* cut = nullptr);
// A download part header: it must name the boundary and announce a "Content-Length: " that fits
// the part length counter (at most INT32_MAX). True with the length.
bool rp_part_header(std::string_view header, std::string_view boundary, uint64_t* len);
// The body length of the connect answer whose header is header_len bytes: 0 without
// "Content-Length: "; false when the value is malformed or header and body exceed 1024 bytes.
bool rp_connect_body_len(std::string_view header, size_t header_len, uint64_t* body);
// The upload budget "PL=" of the connect answer's body: 0 when absent or without digits (the
// caller's default applies); false when it does not fit an upload's length (INT32_MAX).
bool rp_upload_budget(std::string_view body, uint64_t* pl);
