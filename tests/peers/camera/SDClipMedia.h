#pragma once
// SD-card clips as a camera records them, made at start with the platform's movie writer: H.264
// in MPEG-4, each picture carrying its frame number as a row of light and dark blocks (one bit
// each, big enough to survive the encoder) over a plain scene, so a test that decodes the picture
// shown at a moment can tell which frame it is.
#include <memory>
#include <string>

#include "platform/media/RGBImage.h"

namespace tessara::peers::camera {

inline constexpr int kClipNumberBits = 8;

// The picture of frame n (RGB24).
std::shared_ptr<platform::media::RGBImage> numberedPicture(int n, int width, int height);
// The frame number a decoded picture carries; -1 when the picture is not one of ours.
int frameNumberOf(const platform::media::RGBImage& picture);
// The bytes of an MPEG-4 clip of `frames` numbered pictures at `fps` (empty when writing failed).
std::string makeNumberedClip(int frames, int fps, int width = 160, int height = 120);

}  // namespace tessara::peers::camera
