#pragma once
// The phone recording list's record of one camera's card: its status group ("SDCARD": status,
// "used", "total", "free" in kilobytes) and its recorder group ("RECORDER", "recycle" among them),
// as the camera last reported them. It finds a folder's content in the card's folder tree and turns
// raw values into display texts. The list page hands the same record to the settings pages.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class SDCard {
 public:
  const platform::Value& basicInfo() const { return basicInfo_; }
  void setBasicInfo(platform::Value v) { basicInfo_ = std::move(v); }
  // Mutable: the when-full page changes "recycle" in place once the camera confirmed it.
  platform::Value& recorder() { return recorder_; }
  const platform::Value& recorder() const { return recorder_; }
  void setRecorder(platform::Value v) { recorder_ = std::move(v); }

  // Whether a configuration answer's groups ("Others") answer a format. The camera answers a format
  // with the card's status, as it answers any status read, and the connection marks that one answer
  // ("SDCARD_FORMAT"): a read asked by any page or by the connection itself, answered while the card
  // formats, is never taken for the format's success.
  static bool isFormatAnswer(const platform::Value& others);
  // Whether a configuration answer's groups answer a delete (the connection marks that one answer
  // "SDCARD_DELETE"), and then the names the card kept (refused, or not on the card).
  static std::optional<std::vector<std::string>> deleteAnswer(const platform::Value& others);
  // A file name's extension: what follows its last dot, in lower case ("" without a dot); the base
  // is everything before that dot, so names that begin with or hold dots stay whole.
  static std::string extensionOf(const std::string& name);
  static std::string baseOf(const std::string& name);

  // The content of a folder of the tree: no path or "" the root's day folders, "yyyyMMdd" that
  // day's hour folders, "yyyyMMdd/HH" that hour's files. A folder answers with its "folders" when
  // it has any (even none listed), else with its "files"; none when no folder has that path. Names
  // are matched whole, component by component ("20200101/12" never finds a day "20010112").
  static std::optional<platform::Value> getContentFromFolder(const platform::Value& root,
                                                             const std::optional<std::string>& path);
  // Used part of the card from 0 to 1; 0 without "used", "total" or with a total of 0.
  double getSDusedPercent() const;
  std::string getTotalSpace() const;
  std::string getFreeSpace() const;
  // Kilobytes as "%.2f KB|MB|GB" (512 → "512.00 KB", 1536 → "1.50 MB", 2097152 → "2.00 GB").
  static std::optional<std::string> spaceUnitTransit(const std::optional<std::string>& kilobytes);
  // "yyyyMMdd" as "yyyy MMMM dd" (the month's name); "" for a name of another length.
  static std::string TransitMonth(const std::string& day);
  // "HH" as the hour's span, e.g. "13" → "1:00PM - 2:00PM", "23" → "11:00PM - 12:00AM"; "" for a
  // name of another length.
  static std::string TransitHour(const std::string& hour);

 private:
  platform::Value basicInfo_;
  platform::Value recorder_;
};
