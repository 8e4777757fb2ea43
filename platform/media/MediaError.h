#pragma once
// An error of the media layer as the platform reports it: a domain, a code and two texts (kept as
// localisation keys where the texts are shown to the user).
#include <string>

namespace platform::media {

struct MediaError {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
  std::string localizedFailureReason;
};

inline constexpr const char* kMovieWriterErrorDomain = "com.tessara.media.moviewriter";

// FFmpeg's own text for one of its error codes (AVERROR values), for the failure reason.
std::string ffmpegErrorText(int averror);

}  // namespace platform::media
