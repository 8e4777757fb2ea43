#include "myDebug.h"

#include "NSStringEncoding.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/daily_file_sink.h>

#include "platform/foundation/AppInfo.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"

namespace {

// Lines go to the file on a queue of their own so that a caller on the main thread never waits
// for the disk; the logger is declared first so the queue (which drains on destruction) goes first.
struct SetupLog {
  std::shared_ptr<spdlog::logger> logger;
  std::string path;
  platform::DispatchQueue queue{"setup-log"};
};

std::mutex g_mu;
std::shared_ptr<SetupLog> g_log;
myDebug::DeviceFactsProvider g_facts;

std::shared_ptr<SetupLog> current() {
  std::lock_guard lock(g_mu);
  return g_log;
}

constexpr std::array<std::string_view, 8> kFieldKeys = {"X=", "P=", "7=", "8=", "11=", "14=", "U=", "C="};

struct Secret {
  std::string_view name;
  bool header;  // the rest of the line is the value
};
// Longest names first, so "new_password" is not taken for "password" and "password" not for "pw".
constexpr std::array<Secret, 12> kSecrets = {{
    {"new_password", false},
    {"access_token", false},
    {"decrypt_key", false},
    {"authorization", true},
    {"login_pass", false},
    {"passphrase", false},
    {"smtpPass1", false},
    {"password", false},
    {"auth_key", false},
    {"token", false},  // push tokens of the cloud's service list
    {"cookie", true},
    {"pw", false},
}};

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchesAt(std::string_view text, size_t i, std::string_view name) {
  if (text.size() - i < name.size()) return false;
  for (size_t k = 0; k < name.size(); ++k)
    if (lower(text[i + k]) != lower(name[k])) return false;
  return true;
}

bool endsUnquotedValue(char c) {
  return c == '&' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' ||
         c == '>';
}

// Finds a secret whose name stands at i and, if it is followed by its separator, the span of its
// value. Returns false when nothing is to be masked at i.
bool secretValueAt(std::string_view text, size_t i, size_t& valueStart, size_t& valueEnd) {
  for (const auto& s : kSecrets) {
    if (!matchesAt(text, i, s.name)) continue;
    size_t j = i + s.name.size();
    if (s.header) {
      if (j >= text.size() || text[j] != ':') continue;
      ++j;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      valueStart = j;
      while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
      valueEnd = j;
      return true;
    }
    // Also the quoted key of JSON ("password":"...") and blanks around the separator.
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j >= text.size() || (text[j] != '=' && text[j] != ':')) continue;
    ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      const char quote = text[j];
      valueStart = ++j;
      while (j < text.size() && text[j] != quote) j += (text[j] == '\\' && j + 1 < text.size()) ? 2 : 1;
      valueEnd = std::min(j, text.size());
      return true;
    }
    valueStart = j;
    while (j < text.size() && !endsUnquotedValue(text[j])) ++j;
    valueEnd = j;
    return true;
  }
  return false;
}

std::string maskFields(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t start = 0;
  while (true) {
    size_t end = text.find(';', start);
    std::string_view field = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto key =
        std::find_if(kFieldKeys.begin(), kFieldKeys.end(), [&](std::string_view k) { return field.starts_with(k); });
    if (key != kFieldKeys.end()) {
      out += *key;
      out += "XXX";
    } else {
      out += field;
    }
    if (end == std::string_view::npos) break;
    out += ';';
    start = end + 1;
  }
  return out;
}

std::string maskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t vs = 0, ve = 0;
    if (secretValueAt(text, i, vs, ve)) {
      out.append(text.substr(i, vs - i));
      out += "XXX";
      i = ve;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::string hostName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace

std::string myDebug::initLogger() {
  removeLogger();
  auto log = std::make_shared<SetupLog>();
  try {
    auto dir = platform::paths::cachesDirectory() / "Logs";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Rolled at midnight; at most one file is kept.
    auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>((dir / "setup.log").string(), 0, 0, false, 1);
    log->path = sink->filename();
    log->logger = std::make_shared<spdlog::logger>("setup", sink);
    log->logger->set_pattern("%Y/%m/%d %H:%M:%S:%e  %v");
    log->logger->set_level(spdlog::level::trace);
    log->logger->flush_on(spdlog::level::trace);
  } catch (const std::exception&) {
    return {};
  }
  std::string path = log->path;
  std::lock_guard lock(g_mu);
  g_log = std::move(log);
  return path;
}

void myDebug::removeLogger() {
  std::shared_ptr<SetupLog> log;
  {
    std::lock_guard lock(g_mu);
    log.swap(g_log);
  }
  if (!log) return;
  log->queue.drain();
  if (log->logger) log->logger->flush();
}

void myDebug::flushLogger() {
  if (auto log = current()) {
    log->queue.drain();
    if (log->logger) log->logger->flush();
  }
}

std::string myDebug::removeSensitiveContent(std::string_view text) {
  return maskSecrets(maskFields(text));
}

std::string myDebug::percentEscape(std::string_view text) {
  // RFC 2396's unreserved and reserved characters stay readable in the log.
  return nsstring::percentEscape(text, "-_.!~*'();/?:@&=+$,");
}

std::string myDebug::editionTag(bool isTablet, bool isPlus) {
  if (!isTablet) return "PH;";
  return isPlus ? "TP;" : "TL;";
}

void myDebug::setDeviceFactsProvider(DeviceFactsProvider provider) {
  std::lock_guard lock(g_mu);
  g_facts = std::move(provider);
}

std::optional<std::string> myDebug::lineFor(std::optional<std::string_view> message, uint64_t logType) {
  std::string_view text = message.value_or(std::string_view{});
  switch (logType) {
    case kLogTypeIdentification: {
      DeviceFacts facts;
      DeviceFactsProvider provider;
      {
        std::lock_guard lock(g_mu);
        provider = g_facts;
      }
      if (provider) {
        facts = provider();
      } else {
        facts.name = hostName();
      }
      return "I[" + editionTag(facts.isTablet, isPlusEdition()) + "][" + percentEscape(facts.name) + "]";
    }
    case kLogTypePage:
      return "P[" + percentEscape(removeSensitiveContent(text)) + "]";
    case kLogTypeCommand:
      return "C[" + percentEscape(removeSensitiveContent(text)) + "]";
    case kLogTypeResult:
      return "R[" + percentEscape(removeSensitiveContent(text)) + "]";
    case kLogTypeTimeout:
      return std::string("R[TIMEOUT]");
    default:
      return std::nullopt;
  }
}

void myDebug::logMessage(std::optional<std::string_view> message, uint64_t logType) {
  if (logType > kLogTypeTimeout) return;
  auto log = current();
  if (!log) return;  // no logger added: the line goes nowhere
  auto line = lineFor(message, logType);
  if (!line) return;
  // The masked line is built here, on the caller's thread, so no secret is ever queued.
  // The task holds the logger only, never the queue's owner, so the queue is never destroyed from
  // its own thread.
  log->queue.async([logger = log->logger, text = std::move(*line)] {
    try {
      logger->trace("{}", text);
    } catch (const std::exception&) {
      // A full disk must not take the caller down; the line is lost like any log line then.
    }
  });
}

std::string myDebug::dataDumpText(std::span<const uint8_t> bytes, size_t length) {
  static constexpr size_t kCap = 50240;
  static constexpr char kDigits[] = "0123456789abcdef";
  // Never read past the bytes actually given, whatever length the caller claims.
  const size_t have = std::min(length, bytes.size());
  const size_t shown = std::min(have, kCap);
  std::string out = ">> dataDump ---------------------\n";
  out.reserve(out.size() + shown * 2 + shown / 4 + 64);
  for (size_t i = 0; i < shown; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0f]);
    if ((i + 1) % 16 == 0) {
      out.push_back('\n');
    } else if ((i + 1) % 4 == 0) {
      out.push_back(' ');
    }
  }
  if (length > kCap) out += "...skipped";
  out += "\n<< dataDump ---------------------\n";
  return out;
}

void myDebug::dataDump(std::span<const uint8_t> bytes, size_t length) {
  auto text = dataDumpText(bytes, length);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool myDebug::isPlusEdition() {
  return platform::app::infoString("RunExe") == "plus";
}
