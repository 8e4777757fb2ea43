#pragma once
// The relay tunnel library's own tagged log, separate from the module trace of the rest of the
// application. Lines go to standard error, or to a daily file under the log directory.
#include <cstdarg>

inline constexpr int X_LOG_EMERGENCY = 0;
inline constexpr int X_LOG_ALERT = 1;
inline constexpr int X_LOG_CRITICAL = 2;
inline constexpr int X_LOG_ERROR = 3;
inline constexpr int X_LOG_WARNING = 4;
inline constexpr int X_LOG_NOTICE = 5;
inline constexpr int X_LOG_INFO = 6;
inline constexpr int X_LOG_DEBUG = 7;

// Coloured tags used inside messages.
#define X_TAG_ERROR "\x1b[0;31mERROR\x1b[0m"
#define X_TAG_WARNING "\x1b[0;33mWARNING\x1b[0m"
#define X_TAG_INFO "\x1b[0;32mINFO\x1b[0m"
#define X_TAG_OK "\x1b[0;32mOK\x1b[0m"

// Starts the log: level, and a file name (at most 16 characters) for daily files, or none for
// standard error.
void x_log_init(int level, const char* name);
void x_log_set_level(int level);
int x_log_get_level();
// Where file-mode logs are written ("/tmp/" unless changed; tests point it at their own folder).
void x_log_set_dir(const char* dir);
// Tests replace the clock of the log to cross midnight; 0 restores the system clock.
using x_log_clock_fn = long long (*)();  // seconds since the epoch
void x_log_set_clock(x_log_clock_fn fn);
// Receives each formatted line as well (tests); none by default.
using x_log_sink_fn = void (*)(const char* line);
void x_log_set_sink(x_log_sink_fn fn);

void x_log_critical(const char* tag, const char* func, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void x_log_error(const char* tag, const char* func, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void x_log_warning(const char* tag, const char* func, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void x_log_info(const char* tag, const char* func, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void x_log_debug(const char* tag, const char* func, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

#define XLOG_E(tag, ...) x_log_error(tag, __func__, __VA_ARGS__)
#define XLOG_W(tag, ...) x_log_warning(tag, __func__, __VA_ARGS__)
#define XLOG_I(tag, ...) x_log_info(tag, __func__, __VA_ARGS__)
#define XLOG_D(tag, ...) x_log_debug(tag, __func__, __VA_ARGS__)
