// The module list of a device record, from the cloud entry's "ctrl_stats" and "module_info" texts.
// Devices report their modules in three forms; the texts come from the cloud as the device wrote
// them, so every value is checked for its type before use: a value of the wrong type, a list too
// short for an index, or text that is not JSON counts as absent.
#include <string>
#include <string_view>
#include <vector>

#include "tessaraDevice.h"

using platform::Value;

namespace {

// Deeper nesting than any module report has is refused before parsing, so copying and printing the
// parsed value can never exhaust the stack.
constexpr int kMaxNesting = 32;

bool nestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// The JSON value of a text; null for anything that is not a text holding valid JSON.
Value parseText(const Value& text) {
  if (!text.is_string()) return Value();
  const auto& s = text.get_ref<const std::string&>();
  if (!nestingWithin(s, kMaxNesting)) return Value();
  Value v = Value::parse(s, nullptr, /*allow_exceptions=*/false);
  return v.is_discarded() ? Value() : v;
}

const Value* memberTessaraDeviceModules(const Value& dict, const char* key) {
  if (!dict.is_object()) return nullptr;
  auto it = dict.find(key);
  return it == dict.end() || it->is_null() ? nullptr : &*it;
}

const Value* memberOfType(const Value& dict, const char* key, Value::value_t type) {
  const Value* v = memberTessaraDeviceModules(dict, key);
  return v && v->type() == type ? v : nullptr;
}

// The value under a key, or null when absent (never inserts, never asserts on a const value).
Value valueOr(const Value& dict, const char* key) {
  const Value* v = memberTessaraDeviceModules(dict, key);
  return v ? *v : Value();
}

const Value* listAt(const Value& dict, const char* key) {
  return memberOfType(dict, key, Value::value_t::array);
}
const Value* dictAt(const Value& dict, const char* key) {
  return memberOfType(dict, key, Value::value_t::object);
}
const Value* textAt(const Value& dict, const char* key) {
  return memberOfType(dict, key, Value::value_t::string);
}

// "a,b,c" split at every ","; empty pieces stay (the device's own list is taken as written).
std::vector<std::string> splitAtComma(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t end = s.find(',', start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// A module of the information table under its number, as a dictionary, or none.
const Value* moduleNamed(const Value* modTable, const std::string& number) {
  if (!modTable) return nullptr;
  auto it = modTable->find(number);
  return it != modTable->end() && it->is_object() ? &*it : nullptr;
}

bool sameModuleID(const Value& id, const std::string& number) {
  if (id.is_string()) return id.get_ref<const std::string&>() == number;
  if (id.is_number_integer()) return platform::describe(id) == number;
  return false;
}

Value plainModule(const Value& entry) {
  Value m = entry;
  m["isVMModule"] = 0;
  return m;
}

// Form 2: virtual modules naming their modules by number in "ModuleID".
Value virtualModuleList(const Value& S, const Value& virtuals) {
  Value out = Value::array();
  const Value* infos = listAt(S, "ModuleInfo");
  for (const Value& V : virtuals) {
    if (!V.is_object()) continue;
    Value vm = V;
    vm["isVMModule"] = 1;
    const Value* ids = textAt(V, "ModuleID");
    if (ids) {
      const auto numbers = splitAtComma(ids->get<std::string>());
      Value modules = Value::array();
      for (const auto& n : numbers) {
        if (!infos) break;
        for (const Value& e : *infos) {
          const Value* id = memberTessaraDeviceModules(e, "ModuleID");
          if (e.is_object() && id && sameModuleID(*id, n)) {
            modules.push_back(plainModule(e));
            break;
          }
        }
      }
      vm["ModuleList"] = std::move(modules);
      vm["mID"] = Value(numbers);
    }
    out.push_back(std::move(vm));
  }
  return out;
}

// Form 3: plain modules only.
Value plainModuleList(const Value& infos) {
  Value out = Value::array();
  for (const Value& e : infos)
    if (e.is_object()) out.push_back(plainModule(e));
  return out;
}

// Form 1, case 2: virtual modules of the control status joined with their information entries.
Value joinVirtualModules(const Value& S, const Value& M, const Value& controlVMs) {
  Value list = Value::array();
  const Value* infoVMs = listAt(M, "VM");
  const Value* modTable = dictAt(M, "Mod");
  const Value version = valueOr(S, "Version");
  if (!infoVMs) return list;
  for (const Value& c : controlVMs) {
    const Value* cid = memberTessaraDeviceModules(c, "VMID");
    if (!cid) continue;
    const Value* ops = listAt(c, "Op");
    for (const Value& infoVM : *infoVMs) {
      const Value* vid = memberTessaraDeviceModules(infoVM, "VMID");
      if (!vid || *vid != *cid) continue;
      Value v = infoVM;
      if (const Value* on = memberTessaraDeviceModules(c, "On")) v["Online"] = *on;
      const Value* mids = memberTessaraDeviceModules(infoVM, "mID");
      const Value numbers = tessaraDevice::convertIntAryToStringAry(mids ? *mids : Value());
      v["mID"] = numbers;
      Value modules = Value::array();
      for (size_t i = 0; i < numbers.size(); ++i) {
        const Value* mod = moduleNamed(modTable, numbers[i].get<std::string>());
        if (!mod) continue;
        Value m = plainModule(*mod);
        // A status list shorter than the module list leaves the module without a known status.
        m["OPStatus"] = ops && i < ops->size() ? (*ops)[i] : Value(0);
        if (const Value* name = memberTessaraDeviceModules(*mod, "MName")) m["NickName"] = *name;
        modules.push_back(std::move(m));
      }
      v["isVMModule"] = 1;
      v["ModuleList"] = std::move(modules);
      v["Version"] = version;
      if (const Value* vmName = memberTessaraDeviceModules(infoVM, "VMName")) v["VMNickName"] = *vmName;
      list.push_back(std::move(v));
    }
  }
  return list;
}

// Form 1, case 3: plain modules listed by number in S["Mod"]["mID"].
Value joinPlainModules(const Value& S, const Value& M) {
  Value list = Value::array();
  const Value* modTable = dictAt(M, "Mod");
  const Value* status = dictAt(S, "Mod");
  const Value* ids = status ? textAt(*status, "mID") : nullptr;
  if (!ids) return list;
  for (const auto& n : splitAtComma(ids->get<std::string>())) {
    const Value* mod = moduleNamed(modTable, n);
    if (!mod) continue;
    Value m = plainModule(*mod);
    auto op = status->find(n);
    m["OPStatus"] = op != status->end() && !op->is_null() ? *op : Value(0);
    m["Version"] = valueOr(S, "Version");
    list.push_back(std::move(m));
  }
  return list;
}

}  // namespace

Value tessaraDevice::convertIntAryToStringAry(const Value& list) {
  Value out = Value::array();
  if (!list.is_array()) return out;
  for (const Value& e : list) out.push_back(platform::describe(e));
  return out;
}

Value tessaraDevice::convertNewCtrlStatus(Value S, const std::optional<Value>& M) {
  if (!S.is_object()) return Value::object();
  if (!M || !M->is_object()) {
    // Without module information the entries are only marked with an unknown version.
    if (auto it = S.find("ModuleInfo"); it != S.end() && it->is_array())
      for (Value& e : *it)
        if (e.is_object()) e["Version"] = "0.0.0";
    return S;
  }
  Value result = Value::object();
  if (const Value* vms = listAt(S, "VM")) {
    result["ModuleList"] = joinVirtualModules(S, *M, *vms);
  } else {
    result["ModuleList"] = joinPlainModules(S, *M);
  }
  result["Version"] = valueOr(S, "Version");
  return result;
}

Value tessaraDevice::moduleListFrom(const Value& ctrlStats, const Value& moduleInfo) {
  if (!ctrlStats.is_string()) return Value::array();
  const Value S = parseText(ctrlStats);
  if (!S.is_object()) return Value::array();
  if (S.contains("Version")) {
    const Value parsedM = parseText(moduleInfo);
    const std::optional<Value> M = parsedM.is_object() ? std::optional<Value>(parsedM) : std::nullopt;
    const Value result = convertNewCtrlStatus(S, M);
    const Value* list = listAt(result, "ModuleList");
    return list ? *list : Value::array();
  }
  if (const Value* virtuals = listAt(S, "VirtualModule")) return virtualModuleList(S, *virtuals);
  if (const Value* infos = listAt(S, "ModuleInfo")) return plainModuleList(*infos);
  return Value::array();
}
