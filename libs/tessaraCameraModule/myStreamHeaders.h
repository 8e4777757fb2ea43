#pragma once
// The binary headers that frame camera audio and video streams. Every multi-byte field is
// little-endian. Each header reads itself from and writes itself to its exact wire bytes, so the
// parser, the talk-back sender and the simulated cameras share one definition.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace mystream {
inline uint16_t le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace mystream

// ACS audio header: 40 bytes before each block of camera audio (and of talk-back audio).
struct ACSAudioHeader {
  static constexpr size_t kSize = 40;
  // Bytes 00 00 01 F6 on the wire.
  static constexpr uint32_t kHdrID = 0xF6010000u;
  // Coding types the talk-back sender writes.
  static constexpr uint16_t kCodingTypeLinearPCM = 16;
  static constexpr uint16_t kCodingTypeOther = 1;

  uint32_t ulHdrID = kHdrID;
  uint32_t ulHdrLength = kSize;
  uint32_t ulDataLength = 0;
  uint32_t ulSequenceNumber = 0;
  uint32_t ulDataCheckSum = 0;
  uint16_t usCodingType = 0;
  uint16_t usReserved = 1;
  uint16_t usSampleRate = 0;
  uint16_t usSampleBits = 0;

  static bool hasIdentifier(const uint8_t* p) { return p[0] == 0x00 && p[1] == 0x00 && p[2] == 0x01 && p[3] == 0xF6; }
  static ACSAudioHeader parse(const uint8_t* p) {
    using namespace mystream;
    ACSAudioHeader h;
    h.ulHdrID = le32(p);
    h.ulHdrLength = le32(p + 4);
    h.ulDataLength = le32(p + 8);
    h.ulSequenceNumber = le32(p + 12);
    h.ulDataCheckSum = le32(p + 24);
    h.usCodingType = le16(p + 28);
    h.usReserved = le16(p + 30);
    h.usSampleRate = le16(p + 32);
    h.usSampleBits = le16(p + 34);
    return h;
  }
  std::array<uint8_t, kSize> serialize() const {
    using namespace mystream;
    std::array<uint8_t, kSize> b{};
    put32(&b[0], ulHdrID);
    put32(&b[4], ulHdrLength);
    put32(&b[8], ulDataLength);
    put32(&b[12], ulSequenceNumber);
    put32(&b[24], ulDataCheckSum);
    put16(&b[28], usCodingType);
    put16(&b[30], usReserved);
    put16(&b[32], usSampleRate);
    put16(&b[34], usSampleBits);
    return b;
  }
};

// ACS video header: 40 bytes before each camera video frame.
struct ACSVideoHeader {
  static constexpr size_t kSize = 40;
  // Bytes 00 00 01 F5 on the wire. The parser accepts any identifier that starts with the 00 00 01
  // prefix of the ACS family and announces a 40-byte header.
  static constexpr uint32_t kHdrID = 0xF5010000u;

  uint32_t ulHdrID = kHdrID;
  uint32_t ulHdrLength = kSize;
  uint32_t ulDataLength = 0;
  uint32_t ulSequenceNumber = 0;
  uint32_t ulDataCheckSum = 0;
  uint16_t usCodingType = 0;
  uint16_t usFrameRate = 0;
  uint16_t usWidth = 0;
  uint16_t usHeight = 0;

  static bool isValid(const uint8_t* p) {
    return p[0] == 0x00 && p[1] == 0x00 && p[2] == 0x01 && mystream::le32(p + 4) == kSize;
  }
  static ACSVideoHeader parse(const uint8_t* p) {
    using namespace mystream;
    ACSVideoHeader h;
    h.ulHdrID = le32(p);
    h.ulHdrLength = le32(p + 4);
    h.ulDataLength = le32(p + 8);
    h.ulSequenceNumber = le32(p + 12);
    h.ulDataCheckSum = le32(p + 24);
    h.usCodingType = le16(p + 28);
    h.usFrameRate = le16(p + 30);
    h.usWidth = le16(p + 32);
    h.usHeight = le16(p + 34);
    return h;
  }
  std::array<uint8_t, kSize> serialize() const {
    using namespace mystream;
    std::array<uint8_t, kSize> b{};
    put32(&b[0], ulHdrID);
    put32(&b[4], ulHdrLength);
    put32(&b[8], ulDataLength);
    put32(&b[12], ulSequenceNumber);
    put32(&b[24], ulDataCheckSum);
    put16(&b[28], usCodingType);
    put16(&b[30], usFrameRate);
    put16(&b[32], usWidth);
    put16(&b[34], usHeight);
    return b;
  }
};

// The canonical 44-byte RIFF/WAVE header of PCM audio.
struct RIFFWaveHeader {
  static constexpr size_t kSize = 44;
  static constexpr uint16_t kFormatPCM = 1;

  uint32_t riffLength = 0;
  uint16_t audioFormat = kFormatPCM;
  uint16_t channels = 1;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 16;
  uint32_t dataLength = 0;

  static bool hasIdentifier(const uint8_t* p) { return std::memcmp(p, "RIFF", 4) == 0; }
  static RIFFWaveHeader parse(const uint8_t* p) {
    using namespace mystream;
    RIFFWaveHeader h;
    h.riffLength = le32(p + 4);
    h.audioFormat = le16(p + 20);
    h.channels = le16(p + 22);
    h.sampleRate = le32(p + 24);
    h.bitsPerSample = le16(p + 34);
    h.dataLength = le32(p + 40);
    return h;
  }
  std::array<uint8_t, kSize> serialize() const {
    using namespace mystream;
    std::array<uint8_t, kSize> b{};
    std::memcpy(&b[0], "RIFF", 4);
    put32(&b[4], riffLength);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    put32(&b[16], 16);
    put16(&b[20], audioFormat);
    put16(&b[22], channels);
    put32(&b[24], sampleRate);
    const uint16_t blockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    put32(&b[28], sampleRate * blockAlign);
    put16(&b[32], blockAlign);
    put16(&b[34], bitsPerSample);
    std::memcpy(&b[36], "data", 4);
    put32(&b[40], dataLength);
    return b;
  }
};

// KETH V3 stream header: 20 bytes before each KETH frame or record.
struct lib_KETH_StreamHeaderV3 {
  static constexpr size_t kSize = 20;
  static constexpr uint8_t kTypeSystemHeader = 0;
  static constexpr uint8_t kTypeVideoKeyFrame = 1;
  static constexpr uint8_t kTypeVideoFrame = 2;
  static constexpr uint8_t kTypeVideoFrameAlt = 4;
  static constexpr uint8_t kTypeAudio = 5;
  static constexpr uint8_t kTypeSkipped = 9;
  static constexpr uint32_t kMaxLength = 0xFFFFFF;

  uint8_t ucType = 0;
  uint32_t uiTimeMsec = 0;     // bits 1-10 of the time word
  uint32_t uiTimeSecHigh = 0;  // bits 15-30 of the time word
  uint16_t usTimeSecLow = 0;
  uint32_t uiLength = 0;     // bits 1-24 of the length word
  uint16_t usSendCount = 0;  // bits 0-14 of the count word

  static bool hasIdentifier(const uint8_t* p) { return std::memcmp(p, "3297", 4) == 0; }
  static lib_KETH_StreamHeaderV3 parse(const uint8_t* p) {
    using namespace mystream;
    lib_KETH_StreamHeaderV3 h;
    h.ucType = p[5];
    const uint32_t time = le32(p + 6);
    h.uiTimeMsec = (time >> 1) & 0x3FF;
    h.uiTimeSecHigh = (time >> 15) & 0xFFFF;
    h.usTimeSecLow = le16(p + 10);
    h.uiLength = (le32(p + 12) >> 1) & kMaxLength;
    h.usSendCount = static_cast<uint16_t>(le32(p + 16) & 0x7FFF);
    return h;
  }
  std::array<uint8_t, kSize> serialize() const {
    using namespace mystream;
    std::array<uint8_t, kSize> b{};
    std::memcpy(&b[0], "3297", 4);
    b[5] = ucType;
    put32(&b[6], ((uiTimeMsec & 0x3FF) << 1) | ((uiTimeSecHigh & 0xFFFF) << 15));
    put16(&b[10], usTimeSecLow);
    put32(&b[12], (uiLength & kMaxLength) << 1);
    put32(&b[16], usSendCount & 0x7FFFu);
    return b;
  }
};

// KETH system header: the 21 bytes that follow a stream header of type 0.
struct lib_KETH_SystemHeader {
  static constexpr size_t kSize = 21;

  uint8_t ucAudioType = 0;  // byte 18
  uint8_t ucAudioCh = 0;    // bits 0-1 of the 16-bit word at 19
  uint8_t ucAudioRate = 0;  // bits 0-6 of byte 20

  static lib_KETH_SystemHeader parse(const uint8_t* p) {
    lib_KETH_SystemHeader h;
    h.ucAudioType = p[18];
    h.ucAudioCh = static_cast<uint8_t>(mystream::le16(p + 19) & 0x3);
    h.ucAudioRate = p[20] & 0x7F;
    return h;
  }
  std::array<uint8_t, kSize> serialize() const {
    std::array<uint8_t, kSize> b{};
    b[18] = ucAudioType;
    b[19] = ucAudioCh & 0x3;
    b[20] = ucAudioRate & 0x7F;
    return b;
  }
};
