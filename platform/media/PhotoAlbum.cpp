/*
 * Stores movies and pictures in the album folder and checks whether a movie file holds readable
 * video. Both kinds of save write a hidden partial file in the album, flush it, hard-link it to
 * its final name and then remove the partial name. The queued variants run the same synchronous
 * functions on one shared queue and pass the outcome to the completion. A direct call to saveVideo
 * or saveImage may run beside a queued one, so unique names keep them apart instead of a lock.
 */
#include "platform/media/PhotoAlbum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace platform::media {

namespace {

// Created on first use and shared by movie and picture saves, so a long movie copy delays the
// pictures queued after it.
DispatchQueue& albumQueue() {
  static DispatchQueue queue("PhotoAlbum");
  return queue;
}

MediaError albumError(int code, const std::string& reason) {
  return MediaError{PhotoAlbum::kErrorDomain, code, "The movie could not be saved", reason};
}

// Copies the whole file into an open descriptor; false on any short read or write.
bool copyInto(const std::filesystem::path& from, int to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // A write may take only part of the block: if 40000 of 65536 bytes go out, the next pass sends
    // the remaining 25536 from that offset. An interrupted call is repeated, and a write of 0
    // bytes counts as failure so the loop cannot spin.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  return ok;
}

std::atomic<int> authorization{PhotoAlbum::kAuthorizationAuthorized};

// Joins prefix, milliseconds since the epoch, process id and a counter, for example
// MOV_1700000000000_4242_0.mov. The counter separates names made in the same millisecond, the
// process id those of two running programs.
std::string uniqueName(const std::filesystem::path& movie, const char* prefix = "MOV") {
  static std::atomic<uint64_t> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s_%lld_%d_%llu", prefix,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()),
                static_cast<int>(::getpid()), static_cast<unsigned long long>(counter.fetch_add(1)));
  std::string ext = movie.extension().string();
  if (ext.empty()) ext = ".mov";
  return buf + ext;
}

}  // namespace

std::filesystem::path PhotoAlbum::folder() {
  std::error_code ec;
  auto dir = platform::paths::dataDirectory() / kFolderName;
  // The error is not reported here; if the folder is missing, a save fails when it opens its
  // partial file.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

bool PhotoAlbum::isVideoAtPathCompatibleWithSavedPhotosAlbum(const std::filesystem::path& movie) {
  AVFormatContext* fmt = nullptr;
  // A failed open frees the context itself, so this return has nothing to close.
  if (avformat_open_input(&fmt, movie.c_str(), nullptr, nullptr) < 0) return false;
  bool found = false;
  if (avformat_find_stream_info(fmt, nullptr) >= 0) {
    const int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
      AVPacket* pkt = av_packet_alloc();
      while (pkt && av_read_frame(fmt, pkt) >= 0) {
        // Evaluated before the unref, which resets the packet's fields. Packets are only read, not
        // decoded, and the first non-empty one of the video stream settles the answer.
        const bool isVideo = pkt->stream_index == video && pkt->size > 0;
        av_packet_unref(pkt);
        if (isVideo) {
          found = true;
          break;
        }
      }
      av_packet_free(&pkt);
    }
  }
  avformat_close_input(&fmt);
  return found;
}

std::optional<std::filesystem::path> PhotoAlbum::saveVideo(const std::filesystem::path& movie, MediaError* error) {
  const auto dir = folder();
  const auto target = dir / uniqueName(movie);
  // The partial file sits in the same folder because a hard link cannot cross file systems.
  const auto partial = dir / ("." + target.filename().string() + ".partial");
  const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    if (error) *error = albumError(errno, "The album cannot take a new file");
    return std::nullopt;
  }
  bool ok = copyInto(movie, out);
  // The calls stand to the left of `&& ok` so that they run even after a failed copy; swapped, a
  // failure would skip the close and leak the descriptor.
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  // A link fails instead of replacing a file that took the same name meanwhile.
  if (ok) ok = ::link(partial.c_str(), target.c_str()) == 0;
  std::error_code ec;
  // Runs on success and failure alike. After a successful link the data live on under the target
  // name, so only the hidden name goes.
  std::filesystem::remove(partial, ec);
  if (!ok) {
    if (error) *error = albumError(errno, "The movie could not be copied into the album");
    return std::nullopt;
  }
  return target;
}

void PhotoAlbum::writeVideoAtPathToSavedPhotosAlbum(const std::filesystem::path& movie, Completion completion) {
  // The path is captured, not the movie's contents, so the source file must stay in place until
  // the save has run.
  albumQueue().async([movie, completion = std::move(completion)] {
    MediaError error;
    const auto saved = saveVideo(movie, &error);
    if (!completion) return;
    if (saved) {
      completion(saved, std::nullopt);
    } else {
      completion(std::nullopt, error);
    }
  });
}

}  // namespace platform::media

namespace platform::media {

std::optional<std::filesystem::path> PhotoAlbum::saveImage(const std::vector<uint8_t>& bytes,
                                                           const std::string& extension, MediaError* error) {
  if (bytes.empty()) {
    if (error) *error = MediaError{kErrorDomain, EINVAL, "The picture could not be saved", "No picture"};
    return std::nullopt;
  }
  const auto dir = folder();
  // `extension` needs its dot: ".jpg" gives "picture.jpg" and an IMG_ name ending in .jpg, whereas
  // "jpg" gives "picturejpg", which has no extension, and uniqueName falls back to .mov.
  const auto target = dir / uniqueName(std::filesystem::path("picture" + (extension.empty() ? ".png" : extension)),
                                       "IMG");
  const auto partial = dir / ("." + target.filename().string() + ".partial");
  const int out = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    if (error) *error = MediaError{kErrorDomain, errno, "The picture could not be saved", "The album cannot take a new file"};
    return std::nullopt;
  }
  bool ok = true;
  // Continues after partial writes and repeats interrupted ones, as copyInto does.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t w = ::write(out, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  if (ok) ok = ::link(partial.c_str(), target.c_str()) == 0;
  std::error_code ec;
  std::filesystem::remove(partial, ec);
  if (!ok) {
    if (error) *error = MediaError{kErrorDomain, errno, "The picture could not be saved", "The picture could not be written"};
    return std::nullopt;
  }
  return target;
}

void PhotoAlbum::writeImageToSavedPhotosAlbum(std::vector<uint8_t> bytes, std::string extension,
                                              Completion completion) {
  // The bytes are moved into the task, which owns them until the save is done. The completion gets
  // either the saved path or the error, with the other left empty.
  albumQueue().async([bytes = std::move(bytes), extension = std::move(extension), completion = std::move(completion)] {
    MediaError error;
    const auto saved = saveImage(bytes, extension, &error);
    if (!completion) return;
    if (saved) {
      completion(saved, std::nullopt);
    } else {
      completion(std::nullopt, error);
    }
  });
}

// The status is kept as an atomic int, so it can be set and read on different threads; it starts
// as authorized.
PhotoAlbum::AuthorizationStatus PhotoAlbum::authorizationStatus() {
  return static_cast<AuthorizationStatus>(authorization.load());
}

void PhotoAlbum::setAuthorizationStatus(AuthorizationStatus status) {
  authorization.store(status);
}

}  // namespace platform::media
