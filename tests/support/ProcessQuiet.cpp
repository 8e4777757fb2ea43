#include "support/ProcessQuiet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

namespace {

// The state letter of /proc/self/task/<tid>/stat: after the command, which is in parentheses and
// may itself hold spaces or parentheses, so read after the last ')'.
char threadState(const char* tid) {
  const std::string path = std::string("/proc/self/task/") + tid + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 'X';  // gone since the listing
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 'X';
  buf[n] = '\0';
  const char* close = std::strrchr(buf, ')');
  return close && close[1] == ' ' ? close[2] : 'R';
}

}  // namespace

bool otherThreadsAsleep() {
  DIR* dir = ::opendir("/proc/self/task");
  if (!dir) return false;
  const long self = ::syscall(SYS_gettid);
  bool asleep = true;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    if (std::strtol(e->d_name, nullptr, 10) == self) continue;
    const char s = threadState(e->d_name);
    // S: interruptible sleep; I: idle; X/Z: gone. R and D (uninterruptible, as in fsync) are at work.
    if (s != 'S' && s != 'X' && s != 'Z' && s != 'I') {
      asleep = false;
      break;
    }
  }
  ::closedir(dir);
  return asleep;
}

bool settle(const std::function<bool()>& done, std::chrono::milliseconds cap) {
  auto& loop = platform::RunLoop::main();
  const auto end = std::chrono::steady_clock::now() + cap;
  // Each pass takes what is ready for at most a millisecond: a stream that keeps the loop busy must
  // not hold the wait past its cap.
  while (std::chrono::steady_clock::now() < end) {
    if (loop.runUntil(done, std::chrono::milliseconds(1))) return true;
    if (!otherThreadsAsleep()) continue;
    // Everything the sleepers posted before they slept is ready now; taking it may wake one again.
    if (loop.runUntil(done, std::chrono::milliseconds(1))) return true;
    if (otherThreadsAsleep()) return false;
  }
  return done();
}

bool stepUntil(const std::function<bool()>& done, double maxVirtualSeconds, std::chrono::milliseconds cap) {
  auto& loop = platform::RunLoop::main();
  for (int i = 0; i <= static_cast<int>(maxVirtualSeconds * 10); ++i) {
    if (settle(done, cap)) return true;
    loop.advance(std::chrono::milliseconds(100));
  }
  return loop.runUntil(done, std::chrono::milliseconds(200));
}

}  // namespace testsupport
