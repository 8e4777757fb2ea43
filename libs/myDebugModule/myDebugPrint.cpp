#include "myDebugPrint.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "SecretMask.h"

std::atomic<uint64_t> g_myDebugMask{0};

namespace {
std::atomic<mytrace::Sink> g_sink{nullptr};
}

void myDebugPrintV(uint64_t bits, const char* format, ...) {
  if ((bits & g_myDebugMask.load(std::memory_order_relaxed)) == 0) return;
  char stackBuf[512];
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(stackBuf, sizeof stackBuf, format, ap);
  va_end(ap);
  std::string line;
  if (n < 0) {
    line = format;
  } else if (static_cast<size_t>(n) < sizeof stackBuf) {
    line.assign(stackBuf, static_cast<size_t>(n));
  } else {
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), format, ap2);
    line.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  // Trace lines print URLs with their queries, form bodies and header fields: the same masking as
  // the setup log applies before a line leaves.
  line = mydebug::removeSensitiveContent(line);
  if (auto sink = g_sink.load()) {
    sink(line.c_str());
  } else {
    std::fprintf(stderr, "%s%s", line.c_str(), (!line.empty() && line.back() == '\n') ? "" : "\n");
  }
}

namespace mytrace {
void setMask(uint64_t m) {
  g_myDebugMask.store(m);
}
uint64_t mask() {
  return g_myDebugMask.load();
}
void setSink(Sink sink) {
  g_sink.store(sink);
}
}  // namespace mytrace
