/*
 * Resolves the application's directories from environment variables with fallbacks, and reads and
 * writes whole files. The documents, caches and temporary directories hang off dataDirectory and
 * are created when asked for, while the resources directory is only named.
 */
#include "platform/foundation/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace platform::paths {

namespace {
// Creation errors are swallowed and the path is returned regardless, so a failure shows up when a
// file there is used.
std::filesystem::path ensure(std::filesystem::path p) {
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  return p;
}

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // write may accept fewer bytes than asked or be interrupted by a signal, so the loop resumes
    // after the last byte taken.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

std::filesystem::path dataDirectory() {
  if (const char* home = std::getenv("TESSARA_HOME"); home && *home) return ensure(home);
  const char* user = std::getenv("HOME");
  std::filesystem::path base = (user && *user) ? std::filesystem::path(user) : std::filesystem::temp_directory_path();
  return ensure(base / ".local" / "share" / "tessara");
}

std::filesystem::path documentsDirectory() { return ensure(dataDirectory() / "Documents"); }
std::filesystem::path cachesDirectory() { return ensure(dataDirectory() / "Library" / "Caches"); }
std::filesystem::path temporaryDirectory() { return ensure(dataDirectory() / "tmp"); }

std::filesystem::path resourcesDirectory() {
  if (const char* r = std::getenv("TESSARA_RESOURCES"); r && *r) return r;
#ifdef TESSARA_SOURCE_RESOURCES
  return TESSARA_SOURCE_RESOURCES;
#else
  return "resources";
#endif
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, unsigned mode) {
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // The temporary file sits beside the target because rename cannot cross file systems.
  std::string tmpl = file.string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  // mkstemp creates the file with owner-only access, hence the explicit mode. The fsync puts the
  // content on disk before the rename can expose it.
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even after an earlier
  // failure.
  ok = (::close(fd) == 0) && ok;
  // The rename is the commit point: a crash before it leaves the old file intact.
  if (ok) ok = ::rename(tmpl.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return false;
  }
  // Syncing the directory makes the rename itself durable; this is best effort and does not change
  // the result.
  if (file.has_parent_path()) {
    int dfd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return true;
}

bool readFile(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  // An empty file still succeeds: copying no characters marks ss as failed, not in.
  return !in.bad();
}

}  // namespace platform::paths
