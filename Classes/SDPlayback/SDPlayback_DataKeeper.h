#pragma once
// One SD-card page's copy of the camera's last answers: the recorder settings (kind 0), the card
// status (kind 1) and the card's folder tree (kind 2). It sends nothing; the page fills it. The
// tree is the camera connection's cumulative one: days, each day's hours once that day was listed,
// each hour's files once that hour was listed.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

class SDPlayback_DataKeeper {
 public:
  enum : uint64_t { kRecorder = 0, kSDCard = 1, kSDCardList = 2 };

  // Replaces the record of the kind with a copy; nothing (null) or an unknown kind changes nothing.
  void setDict(const platform::Value& dict, uint64_t type);
  // The record of the kind, or none.
  std::optional<platform::Value> getDictWithType(uint64_t type) const;
  // A value of the record of the kind, or none when the record or the key is missing.
  std::optional<platform::Value> getObjectbyType(uint64_t type, const std::string& key) const;
  // The entries under a folder: no path the days, "yyyyMMdd" that day's hours, "yyyyMMdd/HH" that
  // hour's files. Names are compared as text and the first match wins; none when the folder is
  // unknown, has no entries, or the path has more than two names.
  std::optional<platform::Value> getFoldersByPath(const std::optional<std::string>& path) const;
  void show_info() const {}

 private:
  std::optional<platform::Value>* slot(uint64_t type);
  const std::optional<platform::Value>* slot(uint64_t type) const;
  std::optional<platform::Value> m_dict_Recording, m_dict_SDCARD, m_dict_SDCARD_LIST;
};
