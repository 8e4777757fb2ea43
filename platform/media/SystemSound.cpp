/*
 * Maps ids to resource names and logs each play of a known id as text, with one mutex guarding the
 * table, the log and the id counter.
 */
#include "SystemSound.h"

#include <map>
#include <mutex>

namespace platform::media {
namespace {
std::mutex mu;
std::map<SystemSoundID, std::string> sounds;
std::vector<std::string> plays;
SystemSoundID next = 1;
}  // namespace

SystemSoundID createSystemSound(const std::string& name, const std::string& type) {
  std::lock_guard lock(mu);
  const SystemSoundID id = next++;
  sounds[id] = name + "." + type;
  return id;
}

void playSystemSound(SystemSoundID id) {
  std::lock_guard lock(mu);
  // An unknown or disposed id is ignored; the log copies the name, so earlier plays survive
  // disposal.
  if (auto it = sounds.find(id); it != sounds.end()) plays.push_back(it->second);
}

void disposeSystemSound(SystemSoundID id) {
  std::lock_guard lock(mu);
  sounds.erase(id);
}

std::vector<std::string> systemSoundPlays() {
  std::lock_guard lock(mu);
  return plays;
}

void clearSystemSoundPlays() {
  std::lock_guard lock(mu);
  plays.clear();
}

}  // namespace platform::media
