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

namespace {

enum class ListKind { Listing, Delete };

bool sameName(const Value& node, const char* key, const std::string& name) {
  return node.is_object() && node.contains(key) && node[key].is_string() && node[key].get<std::string>() == name;
}

// The first entry of the node's list named `name`, or nullptr.
Value* childNamed(Value& node, const char* list, const char* key, const std::string& name) {
  if (!node.is_object() || !node.contains(list) || !node[list].is_array()) return nullptr;
  for (auto& e : node[list])
    if (sameName(e, key, name)) return &e;
  return nullptr;
}

Value parseTree(CameraDataParser::Body body, const Value& previous, bool hasMorePage, ListKind kind,
                const std::string& fileInfoURL, const std::string& fileHttpsURL, std::vector<std::string>* notDeleted) {
  using P = CameraDataParser;
  Value g = previous.is_object() ? previous : Value::object();
  // Every key but the entries first: the entries belong to the answer's own folder, wherever its
  // "path" line stands. Without one they belong to the root, as before.
  std::vector<std::string> items;
  std::string folderPath;
  for (auto& [k, v] : P::keyValues(body)) {
    if (k == "items") {
      items.push_back(v);
    } else if (k == "sd_status") {
      setStatus(g, "sd_status", v);
    } else {
      if (k == "path") folderPath = v;
      g[k] = v;
    }
  }
  const bool atRoot = !hasComponents(folderPath);
  int64_t L = 0;
  // The folder the entries go into; the root when the path names none.
  auto folder = [&]() -> Value* {
    if (atRoot) return &g;
    int64_t level = 0;
    return P::getSpecificFolder(g, folderPath, level);
  };
  {
    int64_t level = 0;
    if (!atRoot) P::getSpecificFolder(g, folderPath, level);
    L = level;
  }
  // A listing's first page replaces the folder's entries; later pages and delete answers keep them.
  bool prepared = false;
  auto prepare = [&] {
    if (prepared || kind != ListKind::Listing) return;
    prepared = true;
    if (atRoot) {
      if (!hasMorePage || !g.contains("folders") || !g["folders"].is_array()) g["folders"] = Value::array();
    } else if (Value* F = folder()) {
      if (!hasMorePage) P::removeFolderTree(*F);
      if (L != 2 && (!F->contains("folders") || !(*F)["folders"].is_array())) (*F)["folders"] = Value::array();
    }
    // A folder the tree does not hold changes nothing: the days listed so far stay.
  };

  for (const auto& value : items) {
    prepare();
    if (value.empty()) continue;
    for (const auto& entry : splitAll(value, ':')) {
      const auto fields = splitAll(entry, '|');
      // An entry without a type cannot be placed; it is skipped.
      if (fields.size() < 2 || fields[0].empty()) continue;
      const std::string& name = fields[0];
      const bool isFolder = fields[1] == "d";
      const std::string third = fields.size() >= 3 ? fields[2] : std::string();
      const char* list = isFolder ? "folders" : "files";
      const char* key = isFolder ? "path" : "Name";

      if (kind == ListKind::Delete && (third == "0" || third == "1")) {
        if (third == "0") {
          if (notDeleted) notDeleted->push_back(name);
          continue;
        }
        Value* N = folder();
        if (!N || !N->contains(list) || !(*N)[list].is_array()) continue;
        auto& entries = (*N)[list];
        for (size_t i = 0; i < entries.size(); ++i) {
          if (sameName(entries[i], key, name)) {
            entries.erase(i);
            break;
          }
        }
        continue;
      }

      Value* F = folder();
      if (isFolder) {
        // Folders: days under the root, hours under a day; the card's own name once.
        if (L >= 2) continue;
        Value* parent = F;
        if (!parent) continue;
        if (!parent->contains("folders") || !(*parent)["folders"].is_array()) {
          if (kind == ListKind::Delete) continue;
          (*parent)["folders"] = Value::array();
        }
        Value* node = childNamed(*parent, "folders", "path", name);
        if (!node) {
          (*parent)["folders"].push_back(Value{{"path", name}});
          node = &(*parent)["folders"].back();
        }
        if (!node->contains("folders") && !node->contains("files")) {
          if (L == 1) (*node)["files"] = Value::array();
          if (L == 0) (*node)["folders"] = Value::array();
        }
        continue;
      }
      // Files live in hours; a file of a folder the tree does not hold is dropped.
      if (!F || atRoot) continue;
      if (!F->contains("files") || !(*F)["files"].is_array()) (*F)["files"] = Value::array();
      if (childNamed(*F, "files", "Name", name)) continue;  // a folder holds each name once
      (*F)["files"].push_back(Value{{"Name", name},
                                    {"URL", P::fillDownloadLink(fileInfoURL, folderPath, name)},
                                    {"URLHTTPS", P::fillDownloadLink(fileHttpsURL, folderPath, name)}});
    }
  }
  g["requestpath"] = folderPath;
  g["path"] = "";
  return g;
}

}  // namespace

Value CameraDataParser::parseSDCardListData(Body body, const Value& previous, bool hasMorePage,
                                            const std::string& fileInfoURL, const std::string& fileHttpsURL) {
  return parseTree(body, previous, hasMorePage, ListKind::Listing, fileInfoURL, fileHttpsURL, nullptr);
}

Value CameraDataParser::parseSDCardDeleteData(Body body, const Value& previous, const std::string& fileInfoURL,
                                              const std::string& fileHttpsURL, std::vector<std::string>* notDeleted) {
  return parseTree(body, previous, false, ListKind::Delete, fileInfoURL, fileHttpsURL, notDeleted);
}
