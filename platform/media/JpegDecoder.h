#pragma once
// Decodes one JPEG picture into a new RGBImage (the picture a screen draws and the movie takes).
// The image is decoded straight into its own rows, so no copy or redraw follows; each call makes a
// fresh image that nobody else writes. Safe on any thread (each thread keeps its own decoder).
#include <cstdint>
#include <memory>
#include <span>

#include "platform/media/RGBImage.h"

namespace platform::media {

// None when the bytes are not a JPEG picture libjpeg-turbo can decode completely.
std::shared_ptr<const RGBImage> decodeJpeg(std::span<const uint8_t> jpeg);

}  // namespace platform::media
