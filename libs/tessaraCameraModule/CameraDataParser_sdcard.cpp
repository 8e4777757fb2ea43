// SD card: the card status group and the recordings tree (days, hours, clips) built page by page.
#include <algorithm>
#include <cctype>

#include "CameraDataParser.h"

using platform::Value;

namespace {

std::vector<std::string> splitAll(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Every "KB" in any letter case goes: sizes are kilobytes as plain decimal text.
std::string withoutKB(std::string s) {
  for (size_t i = 0; i + 1 < s.size();) {
    if (std::tolower(static_cast<unsigned char>(s[i])) == 'k' &&
        std::tolower(static_cast<unsigned char>(s[i + 1])) == 'b') {
      s.erase(i, 2);
    } else {
      ++i;
    }
  }
  return s;
}

void setStatus(Value& g, const char* key, const std::string& word) {
  const int code = CameraDataParser::sdStatusCode(word);
  if (code < 0) {
    g.erase(key);
  } else {
    g[key] = std::to_string(code);
  }
}

bool hasComponents(std::string_view path) {
  for (const auto& c : splitAll(path, '/'))
    if (!c.empty()) return true;
  return false;
}

}  // namespace

int CameraDataParser::sdStatusCode(std::string_view word) {
  static const char* const words[] = {"invalid",           "ready",      "protected", "full", "over_capacity",
                                      "need_reinitialize", "formatting", "recording"};
  for (int i = 0; i < 8; ++i)
    if (word == words[i]) return i;
  return -1;
}

Value CameraDataParser::parseSDCardData(Body body, const Value& previous) {
  Value g = previous.is_object() ? previous : Value::object();
  for (auto& [k, v] : keyValues(body)) {
    if (k == "status") {
      setStatus(g, "SDCARD_Status", v);
    } else if (k == "total" || k == "used" || k == "free") {
      g[k] = withoutKB(v);
    } else {
      g[k] = v;
    }
  }
  return g;
}

Value* CameraDataParser::getSpecificFolder(Value& root, std::string_view path, int64_t& level) {
  level = 0;
  Value* current = &root;
  bool lastFound = false;
  for (const auto& component : splitAll(path, '/')) {
    if (component.empty()) continue;
    ++level;
    lastFound = false;
    if (!current->is_object() || !current->contains("folders") || !(*current)["folders"].is_array()) continue;
    for (auto& node : (*current)["folders"]) {
      if (node.is_object() && node.contains("path") && node["path"] == component) {
        current = &node;
        lastFound = true;
        break;
      }
    }
  }
  return lastFound ? current : nullptr;
}

void CameraDataParser::removeFolderTree(Value& folder) {
  if (!folder.is_object()) return;
  if (folder.contains("folders")) {
    if (folder["folders"].is_array())
      for (auto& node : folder["folders"]) removeFolderTree(node);
    folder.erase("folders");
  }
  folder.erase("files");
}

Value CameraDataParser::parseSDCardListData(Body body, const Value& previous, bool hasMorePage,
                                            const std::string& fileInfoURL, const std::string& fileHttpsURL) {
  Value g = previous.is_object() ? previous : Value::object();
  if (!g.contains("path")) g["path"] = "";
  enum class Target { None, Root, Folder };

  for (auto& [k, v] : keyValues(body)) {
    if (k == "sd_status") {
      setStatus(g, "sd_status", v);
      continue;
    }
    if (k != "items") {
      g[k] = v;
      continue;
    }
    const std::string P = platform::stringValue(g, "path");
    int64_t L = 0;
    Target target = Target::None;
    if (Value* F = getSpecificFolder(g, P, L)) {
      if (!hasMorePage) removeFolderTree(*F);
      if (L != 2) {
        (*F)["folders"] = Value::array();
        target = Target::Folder;
      }
    } else if (hasMorePage) {
      if (g.contains("folders") && g["folders"].is_array()) target = Target::Root;
    } else {
      g["folders"] = Value::array();
      target = Target::Root;
    }
    if (v.empty()) continue;

    for (const auto& entry : splitAll(v, ':')) {
      const auto fields = splitAll(entry, '|');
      // An entry without a type cannot be placed; it is skipped.
      if (fields.size() < 2) continue;
      const std::string& name = fields[0];
      const bool folder = fields[1] == "d";
      const std::string third = fields.size() >= 3 ? fields[2] : std::string();
      int64_t level = 0;

      if (third == "0" || third == "1") {
        Value* N = hasComponents(P) ? getSpecificFolder(g, P, level) : &g;
        if (!N) continue;
        const char* list = folder ? "folders" : "files";
        const char* key = folder ? "path" : "Name";
        if (!N->contains(list) || !(*N)[list].is_array()) continue;
        auto& items = (*N)[list];
        for (size_t i = 0; i < items.size(); ++i) {
          if (items[i].is_object() && items[i].contains(key) && items[i][key] == name) {
            items.erase(i);
            break;
          }
        }
        continue;
      }

      if (folder) {
        Value* node = getSpecificFolder(g, P + "/" + name, level);
        auto addList = [L](Value& n) {
          if (n.contains("folders")) return;
          if (L == 1) n["files"] = Value::array();
          if (L == 0) n["folders"] = Value::array();
        };
        if (node) {
          addList(*node);
          continue;
        }
        Value fresh = Value::object();
        if (L == 0 || L == 1) fresh["path"] = name;
        addList(fresh);
        Value* list = nullptr;
        if (target == Target::Root) {
          list = &g["folders"];
        } else if (target == Target::Folder) {
          int64_t ignored = 0;
          if (Value* F = getSpecificFolder(g, P, ignored)) list = &(*F)["folders"];
        }
        if (list && list->is_array()) list->push_back(std::move(fresh));
        continue;
      }

      int64_t ignored = 0;
      Value* F = getSpecificFolder(g, P, ignored);
      if (!F) continue;
      if (!F->contains("files") || !(*F)["files"].is_array()) (*F)["files"] = Value::array();
      (*F)["files"].push_back(Value{{"Name", name},
                                    {"URL", fillDownloadLink(fileInfoURL, P, name)},
                                    {"URLHTTPS", fillDownloadLink(fileHttpsURL, P, name)}});
    }
  }
  g["requestpath"] = platform::stringValue(g, "path");
  g["path"] = "";
  return g;
}
