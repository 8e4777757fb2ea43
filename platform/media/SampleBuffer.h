#pragma once
// A block of audio samples with its format and timing: what the movie writer's audio input takes.
// The bytes are the buffer's own copy.
#include <cstdint>
#include <vector>

#include "platform/media/AudioStreamBasicDescription.h"
#include "platform/media/MediaTime.h"

namespace platform::media {

struct SampleBuffer {
  AudioStreamBasicDescription format;
  std::vector<uint8_t> data;
  int64_t sampleCount = 0;
  MediaTime presentationTime = MediaTime::zero();
  // Duration of one sample.
  MediaTime sampleDuration = MediaTime::invalid();
};

}  // namespace platform::media
