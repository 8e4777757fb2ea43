#pragma once
// A device's sticker as the phone's camera sees it: setup codes drawn with libqrencode on a label
// with cairo, cleanly or like a photograph (scaled, turned, with noise), one code, two or none.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/RGBImage.h"

namespace tessara::peers {

struct StickerLook {
  int width = 640, height = 480;  // the frame, in pixels
  double moduleSize = 5;          // pixels per module of the code
  double turnDegrees = 0;         // the sticker turned in the frame
  int noise = 0;                  // each pixel moved by up to this many levels (0: clean)
  uint32_t seed = 1;              // the noise's sequence
};

// The setup code's text: its six fields joined by ",".
std::string stickerCode(const std::string& model, const std::string& hwVer, const std::string& number,
                        const std::string& mac, const std::string& ssid, const std::string& pin);

// A frame (BGRX) showing the codes side by side; none when a text cannot be encoded.
std::shared_ptr<platform::media::RGBImage> drawSticker(const std::vector<std::string>& codes,
                                                       const StickerLook& look = {});
// The same frame as a PNG file.
bool writeStickerPNG(const std::string& path, const std::vector<std::string>& codes, const StickerLook& look = {});

}  // namespace tessara::peers
