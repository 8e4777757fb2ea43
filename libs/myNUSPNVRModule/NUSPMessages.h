#pragma once
// The recorder's "NUSP/2.0" text protocol: the requests the client writes, what it reads from the
// replies, the 64-byte video description, the pan/tilt operation names, and the login key routine.
// Requests and replies look like RTSP: a first line, "Name: value" lines ended by CR LF, a blank
// line, sometimes a body.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nusp {

// Protocol constants shared with the simulated recorder (resources/settings/nvr.json).
struct Limits {
  uint64_t maxFrameBytes;        // a media payload above this is nonsense: the stream is closed
  uint32_t maxBlockHeaderBytes;  // a block header above this (or under 6 bytes) likewise
};
const Limits& limits();

inline constexpr std::string_view kKeepAlive = "KEEPALIVE NUTEXTSESSION/1.0\r\nContent-Length:0\r\n\r\n";
inline constexpr const char* kAcceptH264 = "application/h264";
inline constexpr size_t kDescriptionSize = 64;

std::string userLogin(std::string_view address, uint64_t cseq, std::string_view user, size_t passwordLength);
std::string getProfiles(std::string_view address, uint64_t cseq, std::string_view session);
std::string describe(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq);
std::string setup(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq,
                  std::string_view session, int enableVideo, int enableAudio);
std::string play(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq,
                 std::string_view streamSession);
std::string ptzControl(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq,
                       std::string_view session, std::string_view operation);
std::string teardown(std::string_view address, uint64_t cseq, std::string_view streamSession);

// "UpLeft", "TiltUp", "UpRight", "PanLeft", "Home", "PanRight", "DownLeft", "TiltDown", "DownRight"
// for 0 to 8; none otherwise.
const char* ptzOperationName(int32_t op);

// ---- replies ----
// The status of a reply once its first line is complete (the integer value of its second word).
std::optional<int64_t> replyStatus(std::string_view reply);
// The length of the header block including its empty line, once complete.
std::optional<size_t> headerBlockLength(std::string_view reply);
// The header lines of a complete header block (first line and empty line excluded).
std::vector<std::string_view> headerLines(std::string_view reply, size_t blockLength);
// The name of a header line (up to ":"), and its value: the second blank-separated word.
std::string_view headerName(std::string_view line);
std::string_view headerWord(std::string_view line);
// The rest of the line after its first blank ("Camera-Names" holds blanks).
std::string_view headerRest(std::string_view line);
// "Content-Length: " with a decimal value; none when absent or not a number.
std::optional<uint64_t> contentLength(std::string_view reply, size_t blockLength);

// The video description: format tag at 0, width at 6, height at 8 (little-endian).
struct VideoDescription {
  int16_t type = 0;  // 1 "NUMJ" JPEG, 2 "H264", 3 "NUM4" MPEG-4, 0 unknown
  uint16_t width = 0;
  uint16_t height = 0;
};
VideoDescription readDescription(std::span<const uint8_t> bytes);  // at least 64 bytes

}  // namespace nusp

// Encrypts the password for USERLOGIN (RC4 with the recorder family's fixed key, read from the
// settings). 0 with as many bytes as the password has and *resultLength set to that count; -1 for a
// missing argument, a password longer than *resultLength or than 255 bytes, or no key setting (the
// result is then untouched). The user name takes no part.
int gen_login_key(const char* user, const char* password, uint8_t* result, int32_t* resultLength);
