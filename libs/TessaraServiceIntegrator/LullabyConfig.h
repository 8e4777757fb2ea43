#pragma once
// One camera's lullaby playback settings: the chosen built-in and SD-card songs, volume, play timer,
// loop mode and song source, archived per camera by the hub; plus two run-time flags that are never
// archived.
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class LullabyConfig {
 public:
  // Play timer codes and the timer text of the play command for each.
  enum TimerType : uint64_t { kTimer15 = 0, kTimer30 = 1, kTimer45 = 2, kTimer60 = 3, kTimerFull = 4 };
  enum LoopType : uint64_t { kLoopAll = 0, kLoopSingle = 1, kAllOnce = 2, kSingleOnce = 3 };
  enum SongType : uint64_t { kSongDefault = 0, kSongSDCard = 1 };

  std::string nowPlaying;    // file name of the chosen built-in song
  std::string nowSDPlaying;  // file name of the chosen SD-card song
  uint64_t volumeScale = 0;  // 0 to 100 in steps of 10
  uint64_t timerType = kTimer15;
  uint64_t loopType = kSingleOnce;
  uint64_t songType = kSongDefault;
  bool isConfiguring = false;  // a play or stop command waits for its answer (not archived)
  bool isPlaying = false;      // the camera was told to play and not to stop (not archived)

  // Keyed archive: the two texts and the four codes under their field names.
  platform::Value encode() const;
  // Reads an archive back: a missing or unreadable code reads as 0, a missing text as empty; both
  // flags come back off.
  static LullabyConfig decode(const platform::Value& archive);
};
