/*
 * Formats each message into one line and writes it to standard error or a dated file. The
 * macro-made entry points go through emit, which drops messages by level without locking, then
 * write_line, which does the rest under the lock in LogState. Level, clock, sink and the ready
 * flag are atomics, so they can be changed or read without that lock. Nothing is logged until
 * x_log_init has run.
 */
#include "x_log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

enum { kModeStderr = 0, kModeFile = 1 };

struct LogState {
  std::recursive_mutex lock;
  int mode = kModeStderr;
  std::string name;
  std::string dir = "/tmp/";
  std::string stamp;
  FILE* file = nullptr;
  bool ready = false;
};

LogState& state() {
  static LogState s;
  return s;
}

std::atomic<int> g_level{3};
std::atomic<x_log_clock_fn> g_clock{nullptr};
std::atomic<x_log_sink_fn> g_sink{nullptr};
std::atomic<bool> g_ready{false};

const char* const kLabels[] = {"EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG"};

// Terminal colour sequences ("\x1b[...m") are for a person at a terminal: a file, or standard
// error led into a file, gets the plain text.
void strip_colours(char* line) {
  // Edits in place: out never gets ahead of in, because the text only shrinks.
  char* out = line;
  for (const char* in = line; *in;) {
    if (in[0] == '\x1b' && in[1] == '[') {
      const char* end = in + 2;
      while (*end && ((*end >= '0' && *end <= '9') || *end == ';')) ++end;
      // A sequence that does not end in 'm' is not skipped; its characters are copied as ordinary
      // text.
      if (*end == 'm') {
        in = end + 1;
        continue;
      }
    }
    *out++ = *in++;
  }
  *out = '\0';
}

void write_line(int label, const char* tag, const char* func, const char* fmt, va_list ap) {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  char msg[1024];
  std::vsnprintf(msg, sizeof msg, fmt, ap);
  x_log_clock_fn clk = g_clock.load();
  time_t now = clk ? static_cast<time_t>(clk()) : time(nullptr);
  struct tm tmv {};
  localtime_r(&now, &tmv);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%.2d%.2d%.4d", tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_year + 1900);
  char line[1200];
  std::snprintf(line, sizeof line, "[%.4d-%.2d-%.2d %.2d:%.2d:%.2d]-[%-12s][%-12s][%-6s] %s", tmv.tm_year + 1900,
                tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec, tag, func, kLabels[label], msg);
  // The sink runs with the log lock held and gets the line with its colours still in it.
  if (x_log_sink_fn sink = g_sink.load()) sink(line);
  if (s.mode == kModeFile || !isatty(fileno(stderr))) strip_colours(line);
  if (s.mode == kModeFile) {
    // The file opens with the first line after x_log_init, and its name has no dash. With name
    // "relay" on 5 March 2024 that is relay03052024.log; the first line of the next day switches
    // to relay-03062024.log. If an open fails the line is dropped, and the next line tries again
    // here.
    if (s.file == nullptr) {
      std::string path = s.dir + s.name + stamp + ".log";
      s.file = std::fopen(path.c_str(), "a");
      s.stamp = stamp;
    } else if (s.stamp != stamp) {
      std::fclose(s.file);
      std::string path = s.dir + s.name + "-" + stamp + ".log";
      s.file = std::fopen(path.c_str(), "a");
      s.stamp = stamp;
    }
    if (s.file != nullptr) {
      std::fputs(line, s.file);
      std::fflush(s.file);
    }
  } else if (s.mode == kModeStderr) {
    std::fputs(line, stderr);
  } else {
    std::fprintf(stderr, "Error flagLogFile [%d]\n", s.mode);
  }
}

void emit(int bound, int label, const char* tag, const char* func, const char* fmt, va_list ap) {
  // The acquire load pairs with the release store in x_log_init, so a thread that sees the flag
  // also sees the level set before it.
  if (!g_ready.load(std::memory_order_acquire) || g_level.load(std::memory_order_relaxed) <= bound) return;
  write_line(label, tag, func, fmt, ap);
}

}  // namespace

void x_log_init(int level, const char* name) {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  g_level = level;
  // Closed here so that the next line opens a file under the new name.
  if (s.file != nullptr) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  if (name != nullptr && name[0] != '\0') {
    s.name.assign(name, strnlen(name, 16));
    s.mode = kModeFile;
  } else {
    s.name.clear();
    s.mode = kModeStderr;
  }
  g_ready.store(true, std::memory_order_release);
}

void x_log_set_level(int level) {
  g_level = level;
}
int x_log_get_level() {
  return g_level;
}

void x_log_set_dir(const char* dir) {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.dir = dir ? dir : "/tmp/";
  // An empty dir stays empty, which makes the log path relative to the working directory. A file
  // already open stays in use until the date changes or x_log_init runs again.
  if (!s.dir.empty() && s.dir.back() != '/') s.dir += '/';
}

void x_log_set_clock(x_log_clock_fn fn) {
  g_clock = fn;
}
void x_log_set_sink(x_log_sink_fn fn) {
  g_sink = fn;
}

// Each bound is one below its label, so a message passes when the level is at least its label: at
// the default level 3, errors (bound 2) pass and warnings (bound 3) do not.
#define X_LOG_EMITTER(name, bound, label)                              \
  void name(const char* tag, const char* func, const char* fmt, ...) { \
    va_list ap;                                                        \
    va_start(ap, fmt);                                                 \
    emit(bound, label, tag, func, fmt, ap);                            \
    va_end(ap);                                                        \
  }

X_LOG_EMITTER(x_log_critical, 1, 2)
X_LOG_EMITTER(x_log_error, 2, 3)
X_LOG_EMITTER(x_log_warning, 3, 4)
X_LOG_EMITTER(x_log_info, 5, 6)
X_LOG_EMITTER(x_log_debug, 6, 7)
