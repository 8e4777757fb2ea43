#pragma once
// The photo album the application saves snapshots and movies into: a folder under the data
// directory ("PhotoAlbum"). A movie is taken when it holds video that libavformat can read; saving
// copies it into the album under a new unique name, atomically (a reader never sees half a movie).
// Saves run on the album's own serial queue; the completion runs there as well.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"

namespace platform::media {

class PhotoAlbum {
 public:
  static constexpr const char* kFolderName = "PhotoAlbum";
  static constexpr const char* kErrorDomain = "com.tessara.photoalbum";

  // The album folder (created on first use).
  static std::filesystem::path folder();
  // Whether the file is a movie with at least one video frame libavformat can read.
  static bool isVideoAtPathCompatibleWithSavedPhotosAlbum(const std::filesystem::path& movie);
  // Copies the movie into the album; the completion gets the saved file, or the error.
  using Completion =
      std::function<void(const std::optional<std::filesystem::path>& saved, const std::optional<MediaError>& error)>;
  static void writeVideoAtPathToSavedPhotosAlbum(const std::filesystem::path& movie, Completion completion);
  // Saves the movie at once on the calling thread (what the queued save does).
  static std::optional<std::filesystem::path> saveVideo(const std::filesystem::path& movie, MediaError* error);

  // Still pictures: the encoded bytes (PNG or JPEG, named by `extension` such as ".png") are
  // written into the album under a new unique name, atomically, on the album's queue.
  static void writeImageToSavedPhotosAlbum(std::vector<uint8_t> bytes, std::string extension, Completion completion);
  static std::optional<std::filesystem::path> saveImage(const std::vector<uint8_t>& bytes,
                                                        const std::string& extension, MediaError* error);

  // Whether the application may use the album: 0 not asked yet, 1 restricted, 2 denied,
  // 3 allowed. A desktop session has no prompt: allowed unless set (tests set it).
  enum AuthorizationStatus : int { kAuthorizationNotDetermined = 0, kAuthorizationRestricted = 1,
                                   kAuthorizationDenied = 2, kAuthorizationAuthorized = 3 };
  static AuthorizationStatus authorizationStatus();
  static void setAuthorizationStatus(AuthorizationStatus status);
};

}  // namespace platform::media
