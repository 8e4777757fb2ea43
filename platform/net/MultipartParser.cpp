#include "platform/net/MultipartParser.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::net {

namespace {

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

size_t findIn(std::string_view hay, std::string_view needle) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  const void* p = ::memmem(hay.data(), hay.size(), needle.data(), needle.size());
  return p ? static_cast<size_t>(static_cast<const char*>(p) - hay.data()) : std::string_view::npos;
}

constexpr size_t kMaxHeaderBlock = 64 * 1024;
// New input joined to held-back bytes at least; small, so that joining costs little per feed.
constexpr size_t kJoinSize = 4096;

struct HeaderEnd {
  size_t at = 0;     // length of the header block
  size_t skip = 0;   // length of the blank line that ends it
  bool need = true;  // no end within the bytes at hand (or within the largest block allowed)
};

// Where the part header block ends: the first empty line ("\r\n\r\n" or "\n\n"), looked for
// only within the largest header block allowed, so a part costs its header size, not its chunk's.
// `from` is where an earlier look at the same bytes stopped finding nothing.
HeaderEnd headerEnd(std::string_view in, size_t from) {
  if (in.starts_with("\r\n")) return {0, 2, false};
  if (in.starts_with("\n")) return {0, 1, false};
  const std::string_view window = in.substr(0, kMaxHeaderBlock);
  size_t i = std::min(from, window.size());
  while (true) {
    const void* p = std::memchr(window.data() + i, '\n', window.size() - i);
    if (!p) return {};
    i = static_cast<size_t>(static_cast<const char*>(p) - window.data());
    if (i + 1 >= in.size()) return {};
    if (in[i + 1] == '\n') return {i, 2, false};
    if (in[i + 1] == '\r' && i >= 1 && in[i - 1] == '\r') {
      if (i + 2 >= in.size()) return {};
      if (in[i + 2] == '\n') return {i - 1, 4, false};
    }
    ++i;
  }
}

}  // namespace

std::optional<std::string> MultipartParser::boundaryOf(std::string_view contentType) {
  size_t i = 0;
  while (i < contentType.size()) {
    size_t semi = contentType.find(';', i);
    if (semi == std::string_view::npos) semi = contentType.size();
    std::string_view item = trimmed(contentType.substr(i, semi - i));
    const size_t eq = item.find('=');
    if (eq != std::string_view::npos && ieq(trimmed(item.substr(0, eq)), "boundary")) {
      std::string_view v = trimmed(item.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (v.empty()) return std::nullopt;
      return std::string(v);
    }
    i = semi + 1;
  }
  return std::nullopt;
}

MultipartParser::MultipartParser(std::string boundary, Listener listener)
    : boundary_(std::move(boundary)),
      delimiter_("--" + boundary_),
      nlDelimiter_("\n" + delimiter_),
      listener_(std::move(listener)) {}

void MultipartParser::emitData(const uint8_t* p, size_t n) {
  if (n > 0 && listener_.partData) listener_.partData({p, n});
}

bool MultipartParser::parseHeaders(std::string_view block) {
  HeaderFields fields;
  while (!block.empty()) {
    size_t nl = block.find('\n');
    std::string_view line = block.substr(0, nl);
    block = nl == std::string_view::npos ? std::string_view() : block.substr(nl + 1);
    line = trimmed(line);
    const size_t colon = line.find(':');
    if (line.empty() || colon == std::string_view::npos) continue;
    fields.add(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
  }
  ++parts_;
  inPart_ = true;
  const std::string length = fields.get("Content-Length");
  char* end = nullptr;
  const unsigned long long n = length.empty() ? 0 : std::strtoull(length.c_str(), &end, 10);
  if (!length.empty() && end && *end == '\0' && length[0] != '-') {
    remaining_ = n;
    state_ = remaining_ == 0 ? State::AfterCounted : State::CountedBody;
  } else {
    state_ = State::ScannedBody;
  }
  bodyStart_ = true;
  if (listener_.partBegin) listener_.partBegin(fields);
  return true;
}

bool MultipartParser::feed(std::span<const uint8_t> bytes) {
  std::string_view in(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Bytes held back from the last feed are joined, in place, with only as much new input as
  // settles them (at least as much again as is held); the rest of the input is then split where
  // it lies, without a copy. A header block or delimiter line that comes a byte at a time thus
  // grows in place and is scanned once, not copied and scanned again per byte.
  while (!hold_.empty() && !in.empty()) {
    if (state_ == State::End) return true;
    if (state_ == State::Failed) return false;
    const size_t take = std::min(in.size(), std::max(hold_.size(), kJoinSize));
    hold_.append(in.substr(0, take));
    in.remove_prefix(take);
    kept_ = false;
    const bool ok = split(hold_);
    if (!kept_) hold_.clear();
    if (!ok) return false;
  }
  return split(in);
}

void MultipartParser::keep(std::string_view rest, size_t scanned) {
  kept_ = true;
  // What stays held is always the tail of the bytes split, which may be the held bytes themselves.
  const char* base = hold_.data();
  if (!hold_.empty() && rest.data() >= base && rest.data() <= base + hold_.size())
    hold_.erase(0, static_cast<size_t>(rest.data() - base));
  else
    hold_.assign(rest);
  scanFrom_ = scanned;
}

bool MultipartParser::split(std::string_view in) {
  if (state_ == State::End) return true;
  if (state_ == State::Failed) return false;
  if (in.empty()) return true;
  // How far the held bytes at the start of `in` were already looked through; only the state that
  // held them may use it.
  size_t from = std::exchange(scanFrom_, 0);
  for (; !in.empty(); from = 0) {
    switch (state_) {
      case State::Preamble:
      case State::AfterCounted: {
        // Anything before the delimiter (a preamble, the line end after a counted body) is skipped.
        const size_t pos = findIn(in, delimiter_);
        if (pos == std::string_view::npos) {
          keep(in.substr(in.size() - std::min(in.size(), delimiter_.size() - 1)));
          return true;
        }
        in.remove_prefix(pos + delimiter_.size());
        state_ = State::DelimiterLine;
        break;
      }
      case State::DelimiterLine: {
        if (in.size() < 2 && in == "-") {
          keep(in);
          return true;
        }
        if (in.starts_with("--")) {
          state_ = State::End;
          inPart_ = false;
          return true;
        }
        const size_t nl = in.substr(0, kMaxHeaderBlock).find('\n', from);
        if (nl == std::string_view::npos) {
          if (in.size() >= kMaxHeaderBlock) {
            state_ = State::Failed;
            return false;
          }
          keep(in, in.size());
          return true;
        }
        in.remove_prefix(nl + 1);
        state_ = State::Headers;
        break;
      }
      case State::Headers: {
        const HeaderEnd e = headerEnd(in, from);
        if (e.need) {
          // An end may still follow a line end at the window's edge: fail only once it cannot.
          if (in.size() >= kMaxHeaderBlock + 2) {
            state_ = State::Failed;
            return false;
          }
          // The last three bytes may begin a blank line that the next bytes complete.
          keep(in, in.size() > 3 ? in.size() - 3 : 0);
          return true;
        }
        const std::string_view block = in.substr(0, e.at);
        in.remove_prefix(e.at + e.skip);
        parseHeaders(block);
        break;
      }
      case State::CountedBody: {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining_, in.size()));
        emitData(reinterpret_cast<const uint8_t*>(in.data()), n);
        remaining_ -= n;
        in.remove_prefix(n);
        if (remaining_ == 0) state_ = State::AfterCounted;
        break;
      }
      case State::ScannedBody: {
        if (bodyStart_) {
          // An empty body: the delimiter follows the header block at once.
          if (in.size() < delimiter_.size() && std::string_view(delimiter_).starts_with(in)) {
            keep(in);
            return true;
          }
          bodyStart_ = false;
          if (in.starts_with(delimiter_)) {
            in.remove_prefix(delimiter_.size());
            state_ = State::DelimiterLine;
            break;
          }
        }
        const size_t pos = findIn(in, nlDelimiter_);
        if (pos == std::string_view::npos) {
          // Hold back what may be the start of "\r\n--boundary".
          const size_t held = std::min(in.size(), nlDelimiter_.size());
          emitData(reinterpret_cast<const uint8_t*>(in.data()), in.size() - held);
          keep(in.substr(in.size() - held));
          return true;
        }
        const size_t bodyEnd = pos > 0 && in[pos - 1] == '\r' ? pos - 1 : pos;
        emitData(reinterpret_cast<const uint8_t*>(in.data()), bodyEnd);
        in.remove_prefix(pos + nlDelimiter_.size());
        state_ = State::DelimiterLine;
        break;
      }
      case State::End:
        return true;
      case State::Failed:
        return false;
    }
  }
  return true;
}

void MultipartParser::finish() {
  if (state_ == State::ScannedBody && !hold_.empty())
    emitData(reinterpret_cast<const uint8_t*>(hold_.data()), hold_.size());
  hold_.clear();
  if (state_ != State::Failed) state_ = State::End;
  inPart_ = false;
}

}  // namespace platform::net
