/*
 * Turns an FFmpeg error code into text; an unknown code still gets a generic one.
 */
#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace platform::media {

std::string ffmpegErrorText(int averror) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(averror, buf, sizeof buf);
  return buf;
}

}  // namespace platform::media
