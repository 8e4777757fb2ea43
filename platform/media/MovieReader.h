#pragma once
// Reads the video of a movie file (MPEG-4, QuickTime or any container libavformat knows) as
// decoded pictures with their presentation times, in presentation order, the way the player page
// shows a downloaded clip. Decoding uses the codec's send / receive calls; a damaged packet is
// skipped, a file that cannot be opened or holds no decodable video is an error, never a crash.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/RGBImage.h"

namespace platform::media {

inline constexpr const char* kMovieReaderErrorDomain = "com.tessara.media.moviereader";

class MovieReader {
 public:
  struct Frame {
    std::shared_ptr<const RGBImage> picture;  // RGB24
    double time = 0;                          // seconds from the movie's first picture
  };

  // None (with the error) when the file cannot be opened or has no video the decoder takes.
  static std::unique_ptr<MovieReader> open(const std::filesystem::path& path, MediaError* error = nullptr);
  // The same over bytes held in memory (a streamed segment); `format` names the container when the
  // bytes cannot be probed by a file name ("mpegts"), empty to probe.
  static std::unique_ptr<MovieReader> openMemory(std::vector<uint8_t> bytes, const std::string& format = {},
                                                 MediaError* error = nullptr);
  ~MovieReader();
  MovieReader(const MovieReader&) = delete;
  MovieReader& operator=(const MovieReader&) = delete;

  // The next picture; none at the end of the movie or after a read error (failed() tells).
  std::optional<Frame> nextFrame();
  bool failed() const { return failed_; }
  int width() const;
  int height() const;
  // The movie's length in seconds as the container states it (0 when it does not).
  double duration() const;

  // Pictures larger than this on either side are refused (a hostile file cannot make us allocate
  // without bound).
  static constexpr int kMaxDimension = 8192;

 private:
  struct Impl;
  explicit MovieReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  bool failed_ = false;
};

}  // namespace platform::media
