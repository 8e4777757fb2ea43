/*
 * Builds the request texts of the recorder protocol, picks fields out of its replies and encrypts
 * the login password. Each builder fills one printf-style template with what the caller passes,
 * sequence number included, and sends nothing itself. The readers that return text return views
 * into the caller's bytes, so their results last only as long as that buffer stays unchanged.
 * headerBlockLength has to succeed first, because headerLines and contentLength take its result.
 * The limits and the login key are read from the settings once and then kept; the functions share
 * no other state.
 */
#include "NUSPMessages.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/foundation/Settings.h"

namespace nusp {

namespace {

// Measures with a null buffer, then prints into a string of exactly that size, so a long address
// or name is not cut. The second call gets size + 1 because snprintf also writes a terminating
// zero, which lands on the string's own. A negative count gives an empty string.
std::string format(const char* fmt, auto... args) {
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

// "%s" needs a terminating zero, which a string_view does not promise. The temporary copy lives
// until the end of the full expression, so its c_str() stays valid while format() runs.
std::string s(std::string_view v) {
  return std::string(v);
}

// Low byte first: the bytes 80 02 give 0x0280, which is 640.
uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

const Limits& limits() {
  // A function-local static, so the settings are read on the first call only; a later change of
  // them has no effect in the running process.
  static const Limits l{
      static_cast<uint64_t>(platform::settingInt("nvr", "maxFrameBytes", 8 * 1024 * 1024)),
      static_cast<uint32_t>(platform::settingInt("nvr", "maxBlockHeaderBytes", 4096)),
  };
  return l;
}

// Announces only the length of the encrypted password. The caller appends that many bytes after
// the blank line, as sendLogin does.
std::string userLogin(std::string_view address, uint64_t cseq, std::string_view user, size_t passwordLength) {
  return format(
      "USERLOGIN nusp://%s NUSP/2.0\r\nCSeq: %d\r\nUsername: %s\r\nPassword-Length: %d\r\nHasTextSession: 1\r\n"
      "NUSP-Version: 2.0\r\n\r\n",
      s(address).c_str(), static_cast<int>(cseq), s(user).c_str(), static_cast<int>(passwordLength));
}

std::string getProfiles(std::string_view address, uint64_t cseq, std::string_view session) {
  return format("GETPROFILES nusp://%s NUSP/2.0\r\nCSeq: %d\r\nUser-Session-No: %s\r\n\r\n", s(address).c_str(),
                static_cast<int>(cseq), s(session).c_str());
}

// Camera and profile are joined in the URL: camera "3" with profile "Low" gives "/live#3_Low".
std::string describe(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq) {
  return format("DESCRIBE nusp://%s/live#%s_%s NUSP/2.0\r\nCSeq: %d\r\nAccept: %s\r\n\r\n", s(address).c_str(),
                s(cameraID).c_str(), s(profile).c_str(), static_cast<int>(cseq), kAcceptH264);
}

// Carries the login's session number as User-Session-No; play and teardown carry the session that
// the SETUP reply hands out instead.
std::string setup(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq,
                  std::string_view session, int enableVideo, int enableAudio) {
  return format(
      "SETUP nusp://%s/live#%s_%s NUSP/2.0\r\nCSeq: %d\r\nUser-Session-No: %s\r\nTransport: TCP\r\nEnableVideo: "
      "%d\r\nEnableAudio: %d\r\n\r\n",
      s(address).c_str(), s(cameraID).c_str(), s(profile).c_str(), static_cast<int>(cseq), s(session).c_str(),
      enableVideo, enableAudio);
}

std::string play(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq,
                 std::string_view streamSession) {
  return format("PLAY nusp://%s/live#%s_%s NUSP/2.0\r\nCSeq: %d\r\nSession: %s\r\nTransport: TCP\r\n\r\n",
                s(address).c_str(), s(cameraID).c_str(), s(profile).c_str(), static_cast<int>(cseq),
                s(streamSession).c_str());
}

std::string ptzControl(std::string_view address, std::string_view cameraID, std::string_view profile, uint64_t cseq,
                       std::string_view session, std::string_view operation) {
  return format("PTZCONTROL nusp://%s/live#%s_%s NUSP/2.0\r\nCSeq: %d\r\nUser-Session-No: %s\r\nControl: %s\r\n\r\n",
                s(address).c_str(), s(cameraID).c_str(), s(profile).c_str(), static_cast<int>(cseq), s(session).c_str(),
                s(operation).c_str());
}

std::string teardown(std::string_view address, uint64_t cseq, std::string_view streamSession) {
  return format("TEARDOWN nusp://%s NUSP/2.0\r\nCSeq: %d\r\nSession: %s\r\n\r\n", s(address).c_str(),
                static_cast<int>(cseq), s(streamSession).c_str());
}

const char* ptzOperationName(int32_t op) {
  // A three by three grid read row by row: 5 is row 1, column 2, "PanRight". The order is the
  // meaning of the number, so entries must not be moved.
  static constexpr std::array<const char*, 9> kNames{"UpLeft",   "TiltUp",   "UpRight",  "PanLeft",  "Home",
                                                     "PanRight", "DownLeft", "TiltDown", "DownRight"};
  if (op < 0 || op >= static_cast<int32_t>(kNames.size())) return nullptr;
  return kNames[static_cast<size_t>(op)];
}

std::optional<int64_t> replyStatus(std::string_view reply) {
  const size_t eol = reply.find("\r\n");
  if (eol == std::string_view::npos) return std::nullopt;
  const std::string_view line = reply.substr(0, eol);
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view word = line.substr(blank + 1);
  word = word.substr(0, word.find(' '));
  return platform::intValueOf(word);
}

std::optional<size_t> headerBlockLength(std::string_view reply) {
  const size_t end = reply.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  // The four bytes are the two line ends, so the result is also the offset of the body's first
  // byte.
  return end + 4;
}

std::vector<std::string_view> headerLines(std::string_view reply, size_t blockLength) {
  std::vector<std::string_view> lines;
  std::string_view block = reply.substr(0, blockLength);
  size_t at = block.find("\r\n");
  if (at == std::string_view::npos) return lines;
  at += 2;
  while (at < block.size()) {
    const size_t eol = block.find("\r\n", at);
    // A line end right at the start of a line is the empty line that closes the block.
    if (eol == std::string_view::npos || eol == at) break;
    lines.push_back(block.substr(at, eol - at));
    at = eol + 2;
  }
  return lines;
}

// Without a colon find() gives npos, and substr then returns the whole line.
std::string_view headerName(std::string_view line) {
  return line.substr(0, line.find(':'));
}

// Skips extra blanks before the word. The value is looked for after a blank, not after the colon,
// so "CSeq:5" gives an empty view.
std::string_view headerWord(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {};
  std::string_view rest = line.substr(blank + 1);
  const size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  rest = rest.substr(start);
  return rest.substr(0, rest.find(' '));
}

// For "Camera-Names: Front Door" this gives "Front Door", where headerWord gives "Front".
std::string_view headerRest(std::string_view line) {
  const size_t blank = line.find(' ');
  return blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
}

std::optional<uint64_t> contentLength(std::string_view reply, size_t blockLength) {
  for (std::string_view line : headerLines(reply, blockLength)) {
    if (!line.starts_with("Content-Length: ")) continue;
    const std::string_view v = line.substr(16);
    // Eighteen digits stay below 2^64, so the sum in the loop cannot overflow.
    if (v.empty() || v.size() > 18) return std::nullopt;
    uint64_t n = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
  }
  return std::nullopt;
}

// Short input gives the zeroed description. An unknown tag leaves type at 0 but still fills in
// width and height.
VideoDescription readDescription(std::span<const uint8_t> b) {
  VideoDescription d;
  if (b.size() < kDescriptionSize) return d;
  if (std::memcmp(b.data(), "NUMJ", 4) == 0)
    d.type = 1;
  else if (std::memcmp(b.data(), "H264", 4) == 0)
    d.type = 2;
  else if (std::memcmp(b.data(), "NUM4", 4) == 0)
    d.type = 3;
  d.width = le16(b.data() + 6);
  d.height = le16(b.data() + 8);
  return d;
}

}  // namespace nusp

int gen_login_key(const char* user, const char* password, uint8_t* result, int32_t* resultLength) {
  if (!user || !password || !result || !resultLength) return -1;
  // The key is the recorder family's, not ours: it lives in the settings beside the other protocol
  // constants, with the value the recorders expect.
  static const std::string key = platform::settingString("nvr", "loginKey");
  const size_t n = std::strlen(password);
  // These checks come before the first write to result, which keeps it untouched on failure. An
  // empty password passes and gives length 0.
  if (key.empty() || n > 255 || *resultLength < 0 || n > static_cast<size_t>(*resultLength)) return -1;

  std::array<uint8_t, 256> S;
  for (size_t i = 0; i < 256; ++i) S[i] = static_cast<uint8_t>(i);
  // The RC4 key schedule: the swaps only reorder the 256 values, and the uint8_t index wraps at
  // 256, so it cannot leave the table.
  uint8_t j = 0;
  for (size_t i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + S[i] + static_cast<uint8_t>(key[i % key.size()]));
    std::swap(S[i], S[j]);
  }
  uint8_t a = 0, b = 0;
  for (size_t k = 0; k < n; ++k) {
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + S[a]);
    std::swap(S[a], S[b]);
    // The output may hold zero bytes, so callers must go by *resultLength and not treat it as a C
    // string.
    result[k] = static_cast<uint8_t>(static_cast<uint8_t>(password[k]) ^ S[static_cast<uint8_t>(S[a] + S[b])]);
  }
  *resultLength = static_cast<int32_t>(n);
  return 0;
}
