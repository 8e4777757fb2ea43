/*
 * Turns a camera's lullaby settings into a keyed Value and back, reading leniently so that an
 * incomplete archive still gives an object.
 */
#include "LullabyConfig.h"

#include <algorithm>

using platform::Value;

namespace {
uint64_t codeOf(const Value& archive, const char* key) {
  if (!archive.is_object()) return 0;
  auto it = archive.find(key);
  if (it == archive.end()) return 0;
  // Negative numbers are raised to 0 before the cast, since -1 would otherwise become a huge
  // unsigned code.
  return static_cast<uint64_t>(std::max<int64_t>(0, platform::intValue(*it)));
}
std::string textOf(const Value& archive, const char* key) {
  if (!archive.is_object()) return {};
  auto it = archive.find(key);
  return it != archive.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

Value LullabyConfig::encode() const {
  return Value{{"nowPlaying", nowPlaying}, {"nowSDPlaying", nowSDPlaying}, {"volumeScale", volumeScale},
               {"timerType", timerType},   {"loopType", loopType},         {"songType", songType}};
}

LullabyConfig LullabyConfig::decode(const Value& archive) {
  // The defaults do not survive decoding: a missing loopType becomes 0, which is kLoopAll, not the
  // kSingleOnce of a fresh object.
  LullabyConfig c;
  c.nowPlaying = textOf(archive, "nowPlaying");
  c.nowSDPlaying = textOf(archive, "nowSDPlaying");
  c.volumeScale = codeOf(archive, "volumeScale");
  c.timerType = codeOf(archive, "timerType");
  c.loopType = codeOf(archive, "loopType");
  c.songType = codeOf(archive, "songType");
  c.isConfiguring = false;
  c.isPlaying = false;
  return c;
}
