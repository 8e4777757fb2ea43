/*
 * Reads what a camera reported about its card and turns it into folder contents, answer checks and
 * display texts. Folder lookup splits the path into names and walks the tree one "folders" level
 * per name, using the two local helpers for splitting and for type-checked access. The space texts
 * and the used share read the stored status group, while the other functions are static and depend
 * on their arguments alone. Input of the wrong shape gives an empty text, 0, false or no value.
 */
#include "SDCard.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

using platform::Value;

namespace {

// Empty parts are dropped, so "/20200101//12/" and "20200101/12" both give {"20200101", "12"}, and
// "" gives no parts. The loop runs while start equals the size because a trailing slash leaves
// start there.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) out.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out;
}

// Gives a pointer into node, not a copy, so it is valid only as long as node is. A missing key and
// a value that is not an array both give null.
const Value* member(const Value& node, const char* key) {
  if (!node.is_object()) return nullptr;
  auto it = node.find(key);
  return it != node.end() && it->is_array() ? &*it : nullptr;
}

bool allDigits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

}  // namespace

bool SDCard::isFormatAnswer(const Value& others) {
  return others.is_object() && platform::stringValue(others, "TYPE") == "SDCARD" && others.contains("SDCARD") &&
         others.at("SDCARD").is_object() && others.contains("SDCARD_FORMAT");
}

// No value means the answer is not about a delete; an empty list means it is, with no name
// reported as kept. A mark without a "not_deleted" array also gives the empty list.
std::optional<std::vector<std::string>> SDCard::deleteAnswer(const Value& others) {
  if (!others.is_object() || !others.contains("SDCARD_DELETE")) return std::nullopt;
  std::vector<std::string> kept;
  const Value& mark = others.at("SDCARD_DELETE");
  if (mark.is_object() && mark.contains("not_deleted") && mark.at("not_deleted").is_array())
    for (const auto& n : mark.at("not_deleted"))
      if (n.is_string()) kept.push_back(n.get<std::string>());
  return kept;
}

std::string SDCard::extensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string ext = name.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which non-ASCII names can hold.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Without a dot rfind gives npos, and substr then keeps the whole name.
std::string SDCard::baseOf(const std::string& name) {
  return name.substr(0, name.rfind('.'));
}

std::optional<Value> SDCard::getContentFromFolder(const Value& root, const std::optional<std::string>& path) {
  // The walk moves a pointer through the caller's tree and copies only the array it ends on. For
  // "20200101/12" it finds the day in the root's "folders", then "12" in the day's, and returns
  // that hour's "files". An empty path skips the loop and answers for the root.
  const Value* node = &root;
  for (const auto& name : components(path.value_or(""))) {
    const Value* folders = member(*node, "folders");
    if (!folders) return std::nullopt;
    const Value* next = nullptr;
    for (const auto& child : *folders)
      if (child.is_object() && child.contains("path") && child.at("path").is_string() &&
          child.at("path").get<std::string>() == name) {
        next = &child;
        break;
      }
    if (!next) return std::nullopt;
    node = next;
  }
  if (const Value* f = member(*node, "folders")) return *f;
  if (const Value* f = member(*node, "files")) return *f;
  return std::nullopt;
}

double SDCard::getSDusedPercent() const {
  if (!basicInfo_.is_object() || !basicInfo_.contains("used") || !basicInfo_.contains("total")) return 0;
  const double total = platform::doubleValue(basicInfo_.at("total"));
  // The total is cut to a whole number for this test, so 0.5 also counts as 0 and is never divided
  // by.
  if (static_cast<long long>(total) == 0) return 0;
  return platform::doubleValue(basicInfo_.at("used")) / total;
}

std::optional<std::string> SDCard::spaceUnitTransit(const std::optional<std::string>& kilobytes) {
  if (!kilobytes) return std::nullopt;
  const float v = static_cast<float>(std::strtod(kilobytes->c_str(), nullptr));
  double number = v;
  const char* unit = "KB";
  // The larger unit is tested first, since a value of 1048576 or more would pass the MB test too.
  // Text that is not a number parses as 0 and shows as "0.00 KB".
  if (v / 1048576.0 >= 1) {
    number = v / 1048576.0;
    unit = "GB";
  } else if (v / 1024.0 >= 1) {
    number = v / 1024.0;
    unit = "MB";
  }
  char b[64];
  std::snprintf(b, sizeof b, "%.2f %s", number, unit);
  return std::string(b);
}

std::string SDCard::getTotalSpace() const {
  if (!basicInfo_.is_object() || !basicInfo_.contains("total")) return "";
  return spaceUnitTransit(platform::stringValue(basicInfo_, "total")).value_or("");
}

std::string SDCard::getFreeSpace() const {
  if (!basicInfo_.is_object() || !basicInfo_.contains("free")) return "";
  return spaceUnitTransit(platform::stringValue(basicInfo_, "free")).value_or("");
}

std::string SDCard::TransitMonth(const std::string& day) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  if (day.size() != 8 || !allDigits(day)) return "";
  const int month = std::atoi(day.substr(4, 2).c_str());
  const int date = std::atoi(day.substr(6, 2).c_str());
  if (month < 1 || month > 12 || date < 1 || date > 31) return "";
  // "20200307" takes month 3 from characters 4 and 5 and gives "2020 March 07"; the day stays
  // text, which keeps its leading zero.
  return day.substr(0, 4) + " " + kMonths[month - 1] + " " + day.substr(6, 2);
}

std::string SDCard::TransitHour(const std::string& hour) {
  if (hour.size() != 2 || !allDigits(hour)) return "";
  const long h = std::atol(hour.c_str());
  if (h > 23) return "";
  const char* s = h < 12 ? "AM" : "PM";
  const long c = h > 12 ? h - 12 : h;
  char b[96];
  // Hours 0, 11 and 23 have their own branches because 0 must read as 12 and the other two end in
  // the opposite half of the day.
  if (h == 0) {
    std::snprintf(b, sizeof b, "12:00AM - %ld:00%s", h + 1, s);
  } else if (h == 11) {
    std::snprintf(b, sizeof b, "%ld:00%s - %ld:00PM", h, s, h + 1);
  } else if (h == 23) {
    std::snprintf(b, sizeof b, "%ld:00%s - 12:00AM", c, s);
  } else {
    // Noon comes here with c = 12, where c - 11 gives "12:00PM - 1:00PM"; hour 22 has c = 10 and
    // gives "10:00PM - 11:00PM".
    std::snprintf(b, sizeof b, "%ld:00%s - %ld:00%s", c, s, c > 11 ? c - 11 : c + 1, s);
  }
  return b;
}
