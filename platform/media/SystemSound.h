#pragma once
// Short sounds of the application's resources (the shutter click). There is no sound output for
// them yet: a sound is a name, and each play is recorded so screens and tests can see it happened.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::media {

using SystemSoundID = uint32_t;

// The sound of resource "name.type"; 0 never names a sound.
SystemSoundID createSystemSound(const std::string& name, const std::string& type);
void playSystemSound(SystemSoundID id);
void disposeSystemSound(SystemSoundID id);
// "name.type" of every play so far, oldest first (main thread).
std::vector<std::string> systemSoundPlays();
void clearSystemSoundPlays();

}  // namespace platform::media
