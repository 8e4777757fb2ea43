/*
 * Keeps a JSON feature document current and answers look-ups from it. start() seeds the documents
 * folder from the bundle, parses the stored document into configDict_ and begins a refresh: the
 * .crc is fetched first, and a differing one leads to fetching the .json, which replaces the
 * stored copy if it is accepted. refreshDone() closes the refresh by reloading the document,
 * clearing the running state and telling the delegate. Public queries take lock_ and then use
 * unlocked helpers, whose pointers lead into configDict_ and so hold only while the lock is held;
 * what leaves a query is a copy.
 */
#include "FeatureManager.h"

#include <algorithm>
#include <cctype>

#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// Typed look-ups: an entry of another type counts as missing.
const Value* member(const Value* v, const char* key, Value::value_t type) {
  // A null parent is accepted and gives null, so look-ups can be nested without checks in between:
  // object(object(&doc, "Config"), "AD") ends in null as soon as one step is missing. The result
  // points into the parent and lasts no longer than it.
  if (!v || !v->is_object()) return nullptr;
  auto it = v->find(key);
  if (it == v->end() || it->type() != type) return nullptr;
  return &*it;
}
const Value* object(const Value* v, const char* key) {
  return member(v, key, Value::value_t::object);
}
const Value* array(const Value* v, const char* key) {
  return member(v, key, Value::value_t::array);
}
const Value* object(const Value* v, const std::string& key) {
  return object(v, key.c_str());
}

std::optional<std::string> text(const Value* v, const std::string& key) {
  // A text that is present but empty comes back as an empty string, not as none, so callers can
  // tell the two apart.
  if (!v || !v->is_object()) return std::nullopt;
  auto it = v->find(key);
  if (it == v->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool containsText(const Value* list, const std::string& s) {
  // A missing list counts as one that does not hold the text. The comparison is exact, case
  // included, and elements that are not text are passed over.
  if (!list || !list->is_array()) return false;
  return std::any_of(list->begin(), list->end(),
                     [&](const Value& e) { return e.is_string() && e.get_ref<const std::string&>() == s; });
}

std::vector<std::string> keysOf(const Value* v) {
  // The keys come in the order the Value iterates them; callers that need a fixed order sort the
  // result.
  std::vector<std::string> keys;
  if (!v || !v->is_object()) return keys;
  for (auto it = v->begin(); it != v->end(); ++it) keys.push_back(it.key());
  return keys;
}

std::string lower(std::string s) {
  // The bytes go through unsigned char because std::tolower is undefined for negative values,
  // which a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal is given no end for b and would read past it
  // if a were longer.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string withoutB1(std::string model) {
  // The search restarts from the beginning after each removal, so a pair formed by a removal goes
  // too: "XBB11" becomes "XB1" and then "X". Each pass shortens the text by two, so the loop ends.
  for (size_t at; (at = model.find("B1")) != std::string::npos;) model.erase(at, 2);
  return model;
}

std::string trimmed(const std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(blanks);
  // Text made of blanks alone has no first character to start from; without this return, substr
  // would be called with npos and throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

}  // namespace

FeatureManager::Options FeatureManager::Options::fromSettings() {
  Options o;
  // These values are fallbacks for missing settings. The timeouts are configured in whole seconds,
  // and the net options stay at their own defaults here.
  o.server = platform::settingString("featurefile", "content_server", "https://content.tessaracloud.com");
  o.checksumTimeout = static_cast<double>(platform::settingInt("featurefile", "checksum_timeout_s", 10));
  o.documentTimeout = static_cast<double>(platform::settingInt("featurefile", "document_timeout_s", 20));
  o.bundleDirectory = platform::paths::resourcesDirectory() / "featurefile";
  return o;
}

std::shared_ptr<FeatureManager> FeatureManager::initWithDelegate(std::shared_ptr<FeatureManagerDelegate> delegate,
                                                                 Options options) {
  // start() runs after make_shared has returned because it leads to weak_from_this(), which would
  // still be empty inside the constructor.
  auto m = std::make_shared<FeatureManager>(Token{}, std::move(delegate), std::move(options));
  m->start();
  return m;
}

FeatureManager::FeatureManager(Token, std::shared_ptr<FeatureManagerDelegate> delegate, Options options)
    : options_(std::move(options)), delegate_(std::move(delegate)) {
  appBundleName_ = platform::app::infoString("CFBundleName");
  // The name chosen here is the key under which getModelOpenApp() and getAppList() find their
  // lists; a "+" anywhere in the bundle name selects "iPad_app".
  hwSessionName_ = lower(appBundleName_).find('+') != std::string::npos ? "iPad_app" : "iPhone_app";
  const std::string nursery = platform::settingString("featurefile", "nursery_display_name");
  // The empty test keeps an unset nursery name from matching an empty display name. baseName_ and
  // folder_ decide both the local file names and the server paths, so they must be settled before
  // start() uses them.
  if (!nursery.empty() && platform::app::infoString("CFBundleDisplayName") == nursery) {
    baseName_ = "cfg_devices_nursery";
    folder_ = platform::settingString("featurefile", "nursery_folder", "/nursery/");
  } else {
    folder_ = platform::settingString("featurefile", "folder", "/384/");
  }
}

FeatureManager::~FeatureManager() {
  if (downloader_) downloader_->abandon();
}

std::filesystem::path FeatureManager::documentsFile(const std::string& extension) const {
  return platform::paths::documentsDirectory() / (baseName_ + extension);
}

std::string FeatureManager::serverURL(const std::string& extension) const {
  // The folder brings both of its slashes: with "/384/" and "cfg_devices", the extension ".crc"
  // gives "/384/cfg_devices.crc" behind the server. The extension includes its dot.
  return options_.server + folder_ + baseName_ + extension;
}

bool FeatureManager::copyFromBundle(const std::string& extension) const {
  // The bundle copy is read completely before anything is written, so a missing one returns false
  // and leaves the documents copy as it was.
  std::string bytes;
  if (!platform::paths::readFile(options_.bundleDirectory / (baseName_ + extension), bytes)) return false;
  return platform::paths::writeFileAtomically(documentsFile(extension), bytes);
}

void FeatureManager::start() {
  auto& defaults = platform::UserDefaults::standard();
  // When the stored json_version differs from kJsonVersion, the bundle pair overwrites the
  // documents pair. Changing that constant therefore makes an installed application start again
  // from its bundle.
  bool forced = false;
  if (defaults.stringForKey("json_version") != kJsonVersion) {
    defaults.setObject("json_version", kJsonVersion);
    defaults.synchronize();
    forced = true;
  }
  for (const char* ext : {".crc", ".json"}) {
    // Without the forced copy only missing files are filled in, so a downloaded document survives
    // a restart. The error_code overload does not throw, and a failed check reads as missing.
    std::error_code ec;
    if (forced || !std::filesystem::exists(documentsFile(ext), ec)) copyFromBundle(ext);
  }
  // The local copy is loaded before the refresh begins, so queries have a document to read while
  // the download is under way.
  loadFeatureFromFile();
  refreshFeatureFile();
}

bool FeatureManager::parseInto(const std::string& textIn) {
  // The caller must hold lock_. With these arguments a parse error gives a discarded value instead
  // of an exception, and configDict_ then becomes null, so look-ups find nothing rather than stale
  // data.
  Value parsed = Value::parse(textIn, nullptr, false);
  if (parsed.is_discarded()) {
    configDict_ = Value();
    return false;
  }
  configDict_ = std::move(parsed);
  return true;
}

bool FeatureManager::loadFeatureFromFile() {
  // The lock is held through the file reads and the fall-back to the bundle, so nothing called
  // from here may take it again.
  std::lock_guard<std::mutex> guard(lock_);
  myDebugPrint(0x1, "RELOAD : loadFeatureFromFile\n");
  std::string textIn;
  if (!platform::paths::readFile(documentsFile(".json"), textIn)) {
    // A document that cannot be read leaves a placeholder without any known section, and the
    // result is still true. False means that the stored text did not parse, even if the bundle
    // copy was then loaded in its place.
    configDict_ = Value{{"none", "none"}};
    myDebugPrint(0x1, "ERROR : jsonStr is nil\n");
    return true;
  }
  if (parseInto(textIn)) return true;
  myDebugPrint(0x1, "ERROR : _configDict:%s\n", "(null)");
  // A documents copy that no longer parses would otherwise stay in use for good (its checksum
  // still matches the server's): go back to the bundle pair and read that.
  copyFromBundle(".crc");
  // The checksum was restored along with the document so that the pair belongs together; if the
  // server's differs from the bundle's, the next refresh fetches the document again.
  if (!copyFromBundle(".json")) return false;
  std::string bundled;
  if (!platform::paths::readFile(documentsFile(".json"), bundled)) return false;
  parseInto(bundled);
  return false;
}

void FeatureManager::refreshFeatureFile() {
  // One refresh runs at a time: a call during a running one returns at once and causes no delegate
  // event of its own. refreshDone() clears the flag.
  if (runningFlag_) return;
  runningFlag_ = true;
  jsonFinishFlag_ = false;
  if (downloader_) downloader_->abandon();
  downloader_ = urlDownloader::initWithUrlGet(serverURL(".crc"), weak_from_this(), std::nullopt, std::nullopt,
                                              options_.checksumTimeout, options_.net);
}

void FeatureManager::onFinishDownload(urlDownloader& downloader, const std::optional<std::string>& data,
                                      const std::string& url, int64_t code) {
  // Answers of a downloader that has been replaced belong to no refresh.
  if (!downloader_ || &downloader != downloader_.get()) return;
  if (url.find(baseName_) == std::string::npos) return;
  // The stored files are left alone on failure. If it was the .json that failed, the old .crc
  // still differs from the server's, so the next refresh tries again.
  if (code != 200) {
    refreshDone(0);
    return;
  }
  const std::string received = data.value_or(std::string());
  // Both steps of a refresh answer here and are told apart by the ending of the URL. The size test
  // keeps size() - 4 from wrapping around on a short one.
  if (url.size() >= 4 && url.compare(url.size() - 4, 4, ".crc") == 0) {
    std::string stored;
    platform::paths::readFile(documentsFile(".crc"), stored);
    // Surrounding blanks and line ends do not count as a change: "abc" and "abc" with a final
    // newline are equal, and the document is not fetched.
    if (trimmed(received) == trimmed(stored)) {
      refreshDone(1);
      return;
    }
    // The new checksum waits in .tmp until its document has been stored. Written to .crc now, it
    // would make an old document look current if the second download failed.
    platform::paths::writeFileAtomically(documentsFile(".tmp"), received);
    auto keep = downloader_;  // the caller runs inside it
    downloader_ = urlDownloader::initWithUrlGet(serverURL(".json"), weak_from_this(), std::nullopt, std::nullopt,
                                                options_.documentTimeout, options_.net);
    return;
  }
  Value parsed = Value::parse(received, nullptr, false);
  // A refused document changes neither the stored document nor its .crc, so the next refresh finds
  // the difference again. The refresh still ends with status 1.
  if (!parsed.is_discarded() && parsed.is_object() && hasDeviceSection(parsed)) {
    std::error_code ec;
    // The document is written before its checksum is put in place. Stopping in between leaves a
    // new document beside an old or missing checksum, which leads to another download; the reverse
    // order could pass an old document off as the new one.
    if (platform::paths::writeFileAtomically(documentsFile(".json"), received)) {
      std::filesystem::remove(documentsFile(".crc"), ec);
      std::filesystem::rename(documentsFile(".tmp"), documentsFile(".crc"), ec);
    }
  }
  refreshDone(1);
}

bool FeatureManager::hasDeviceSection(const Value& doc) {
  // Every model query starts from "Device": a document without model groups there would make
  // every known model unknown, so it is refused like one that does not parse.
  const auto devices = doc.find("Device");
  if (devices == doc.end() || !devices->is_object()) return false;
  // One group with content is enough: {"Device":{"a":{}}} is refused, {"Device":{"a":{"m":{}}}} is
  // accepted. What the group holds is not looked at.
  return std::any_of(devices->begin(), devices->end(),
                     [](const Value& group) { return group.is_object() && !group.empty(); });
}

void FeatureManager::refreshDone(int64_t status) {
  jsonFinishFlag_ = true;
  // The reload comes before the delegate's event, so the delegate's queries already see the new
  // document.
  loadFeatureFromFile();
  // The downloader is moved into a local because this may run inside its callback: it lives until
  // the function returns, while the empty member makes onFinishDownload() ignore late answers.
  // runningFlag_ is cleared before the event, so the delegate may start another refresh from it.
  auto keep = std::move(downloader_);
  runningFlag_ = false;
  if (delegate_) delegate_->onFeatureManagerEvent(status == 1 ? 1 : 0);
}

void FeatureManager::setConfigDict(Value v) {
  // The value is taken without any check and the files are not touched; the next
  // loadFeatureFromFile() replaces it.
  std::lock_guard<std::mutex> guard(lock_);
  configDict_ = std::move(v);
}

// ---- queries ----

std::optional<std::string> FeatureManager::retrieveTargetInArray(const std::vector<std::string>& keys,
                                                                 const std::string& value, size_t n) {
  // With n above 0 only the first n characters are compared and returned, in the key's own case;
  // with 0 the whole key counts. No match falls back to the first key: for {"A1","B2"} and n = 1,
  // "b7" gives "B" and "C1" gives "A". None is returned only when there are no keys.
  if (keys.empty()) return std::nullopt;
  auto first = [&] { return n > 0 ? keys.front().substr(0, n) : keys.front(); };
  if (value.empty()) return first();
  for (const auto& key : keys) {
    if (n == 0) {
      if (equalsIgnoringCase(key, value)) return key;
    } else if (key.size() >= n && value.size() >= n &&
               equalsIgnoringCase(std::string_view(key).substr(0, n), std::string_view(value).substr(0, n))) {
      return key.substr(0, n);
    }
  }
  return first();
}

const Value* FeatureManager::findAtSection(const std::string& model, std::string* group) const {
  // "B1" is taken out of the model asked for, not out of the document's keys, so "X100B1" finds
  // the entry "X100". The first group holding the model wins, and group is written only on
  // success.
  const Value* devices = object(&configDict_, "Device");
  if (!devices) return nullptr;
  const std::string name = withoutB1(model);
  for (auto it = devices->begin(); it != devices->end(); ++it) {
    if (const Value* section = object(&*it, name)) {
      if (group) *group = it.key();
      return section;
    }
  }
  return nullptr;
}

std::optional<std::string> FeatureManager::getModelGroup(const std::string& model) {
  std::lock_guard<std::mutex> guard(lock_);
  std::string group;
  if (!findAtSection(model, &group)) return std::nullopt;
  // The name is returned in upper case, while getModelsInGroup() matches group keys exactly, so
  // the result need not be a usable key there.
  std::transform(group.begin(), group.end(), group.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return group;
}

Value FeatureManager::getDeviceConfigWithType(uint64_t kind, const std::string& model, const std::string& hwVer,
                                              const std::string& agentVer) {
  std::lock_guard<std::mutex> guard(lock_);
  return deviceConfig(kind, model, hwVer, agentVer);
}

Value FeatureManager::deviceConfig(uint64_t kind, const std::string& model, const std::string& hwVer,
                                   const std::string& agentVer) const {
  const Value* hardware = object(findAtSection(model, nullptr), "Hardware");
  if (!hardware || hardware->empty()) return Value();
  // Revisions are matched by their first character alone, and an empty or unknown one falls back
  // to the first key's. With the keys "A1" and "B1", "b3" gives "B"; there is no entry "B", so the
  // loop below settles on "B1".
  auto chosen = retrieveTargetInArray(keysOf(hardware), hwVer, 1);
  if (!chosen || chosen->empty()) return Value();
  // The chosen key is the revision's first character: its own entry when the document has one,
  // otherwise the first revision that starts with it.
  const Value* entry = object(hardware, *chosen);
  for (auto it = hardware->begin(); !entry && it != hardware->end(); ++it)
    if (it.key().compare(0, chosen->size(), *chosen) == 0 && it->is_object()) entry = &*it;
  if (!entry) return Value();
  switch (kind) {
    case 0:
      if (auto v = object(entry, "Setup_qig")) return *v;
      return Value();
    case 2:
      // Push_sub and xhdpi are returned as stored, whatever their type, while Setup_qig must be an
      // object and a Feature entry an array.
      if (entry->contains("Push_sub")) return (*entry)["Push_sub"];
      return Value();
    case 3:
      if (entry->contains("xhdpi")) return (*entry)["xhdpi"];
      return Value();
    case 1: {
      const Value* feature = object(entry, "Feature");
      // The agent version is compared as a whole key. An unlisted version falls back to the first
      // key under Feature, which need not be "default".
      auto key = retrieveTargetInArray(keysOf(feature), agentVer.empty() ? "default" : agentVer, 0);
      if (!key) return Value();
      if (auto list = array(feature, key->c_str())) return *list;
      return Value();
    }
    default:
      return Value();
  }
}

std::optional<std::vector<std::string>> FeatureManager::hwVersions(const std::string& model) const {
  const Value* hardware = object(findAtSection(model, nullptr), "Hardware");
  // None means that the model or its Hardware section is missing; an empty list means that no
  // revision has a non-empty "manual" array.
  if (!hardware) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& rev : keysOf(hardware)) {
    if (rev.empty()) continue;
    // deviceConfig() chooses by first character, so revisions that share one are judged by the
    // same entry.
    Value qig = deviceConfig(0, model, rev, "");
    const Value* manual = array(&qig, "manual");
    if (manual && !manual->empty()) out.push_back(rev);
  }
  // The order is that of text, so "A10" comes before "A2"; modelsInGroup() relies on the sorting
  // when it takes front().
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::vector<std::string>> FeatureManager::getHWVersion(const std::string& model) {
  std::lock_guard<std::mutex> guard(lock_);
  return hwVersions(model);
}

std::vector<std::string> FeatureManager::modelsInGroup(const std::string& group, uint64_t app) const {
  std::vector<std::string> out;
  const Value* models = object(object(&configDict_, "Device"), group);
  const std::string prefix = lower(platform::settingString("featurefile", "home_automation_prefix", "THA"));
  for (const auto& model : keysOf(models)) {
    auto revs = hwVersions(model);
    if (!revs || revs->empty()) continue;
    bool keep = false;
    // For app 1 the first revision's default feature list decides, by holding the number 310, or
    // else the model's name does. Other values of app look at the revisions' manuals.
    if (app == 1) {
      Value features = deviceConfig(1, model, revs->front(), "");
      if (features.is_array())
        for (const auto& f : features) keep = keep || (f.is_number_integer() && f.get<int64_t>() == 310);
      // The text may stand anywhere in the name, in any case. An empty setting has to be excluded
      // because an empty text is found in every name.
      keep = keep || (!prefix.empty() && lower(model).find(prefix) != std::string::npos);
    } else {
      for (const auto& rev : *revs) {
        Value qig = deviceConfig(0, model, rev, "");
        const Value* manual = array(&qig, "manual");
        keep = keep || (manual && !manual->empty());
      }
    }
    if (keep) out.push_back(model);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> FeatureManager::getModelsInGroup(const std::string& group, uint64_t app) {
  std::lock_guard<std::mutex> guard(lock_);
  return modelsInGroup(group, app);
}

std::vector<std::string> FeatureManager::getDeviceGroupsByApp(uint64_t app) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> out;
  // This goes through modelsInGroup(), not getModelsInGroup(): the lock is already held, and
  // std::mutex must not be locked twice by one thread.
  for (const auto& group : keysOf(object(&configDict_, "Device")))
    if (!modelsInGroup(group, app).empty()) out.push_back(group);
  std::sort(out.begin(), out.end());
  return out;
}

Value FeatureManager::getModelOpenApp(const std::string& model) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* config = object(findAtSection(model, nullptr), "Config");
  if (const Value* list = array(config, hwSessionName_.c_str())) return *list;
  return Value();
}

std::string FeatureManager::getSSIDPrefix(const std::string& model) {
  std::lock_guard<std::mutex> guard(lock_);
  return text(object(findAtSection(model, nullptr), "Config"), "SSID_Prefix").value_or(std::string());
}

const Value* FeatureManager::hardwareEntry(const std::string& model, const std::string& hwVer) const {
  // The revision is matched exactly here, without the first-character fall-back of deviceConfig();
  // only an empty one is replaced, by "A1".
  const Value* hardware = object(findAtSection(model, nullptr), "Hardware");
  return object(hardware, hwVer.empty() ? std::string("A1") : hwVer);
}

bool FeatureManager::getModelSupportSite(const std::string& model, const std::string& siteURL,
                                         const std::string& hwVer) {
  std::lock_guard<std::mutex> guard(lock_);
  // A model without a Hardware section is unsupported, but a known model whose revision or
  // NotSupportSite list is missing counts as supported.
  if (!object(findAtSection(model, nullptr), "Hardware")) return false;
  const Value* list = array(hardwareEntry(model, hwVer), "NotSupportSite");
  // Only the part of the site before its first dot is compared, so "eu.abc" is looked up as "eu";
  // a site without a dot is used whole.
  return !containsText(list, siteURL.substr(0, siteURL.find('.')));
}

bool FeatureManager::checkAgentVersionInvaild(const std::string& model, const std::string& hwVer,
                                              const std::string& version) {
  std::lock_guard<std::mutex> guard(lock_);
  return containsText(array(hardwareEntry(model, hwVer), "ForceUpgrade"), version);
}

Value FeatureManager::getAppList() {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* apps = object(object(&configDict_, "3RDApp"), hwSessionName_);
  // An empty object is returned as null, so callers have a single form of "nothing" to test for.
  if (apps && !apps->empty()) return *apps;
  return Value();
}

Value FeatureManager::getConfigMobilePages() {
  std::lock_guard<std::mutex> guard(lock_);
  const char* edition = lower(appBundleName_).find('+') != std::string::npos ? "Extra_iOS" : "Basic_iOS";
  const Value* pages = object(object(&configDict_, "APPpages"), edition);
  if (pages && !pages->empty()) return *pages;
  return Value();
}

std::optional<std::string> FeatureManager::getConfigADModeWithCountry(const std::string& country) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* ad = object(object(&configDict_, "Config"), "AD");
  if (!ad) return std::nullopt;
  // Only the argument is lowered, so the lists must hold their countries in lower case to match.
  const std::string c = lower(country);
  std::string mode = "off";
  // A later match overrides an earlier one: a country in both "on_admob" and "off" ends as "off",
  // and one in no list is "off" too. None is returned only when the AD section is missing.
  if (containsText(array(ad, "on_admob"), c)) mode = "admob";
  if (containsText(array(ad, "on_inhouse"), c)) mode = "inhouse";
  if (containsText(array(ad, "off"), c)) mode = "off";
  return mode;
}

int64_t FeatureManager::getConfigRelayCountdownWithSite(const std::string& site) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* relay = object(object(&configDict_, "Config"), "RelayCountDown");
  // The key is tested first because [] on a const Value requires it to exist. A missing site, or a
  // value that is neither number nor text, gives 300.
  if (!relay || !relay->contains(site)) return 300;
  const Value& v = (*relay)[site];
  if (v.is_number()) return platform::intValue(v);
  if (v.is_string()) return platform::intValueOf(v.get_ref<const std::string&>());
  return 300;
}

bool FeatureManager::isSupportRecorderByType(uint64_t kind, const std::string& site) {
  std::lock_guard<std::mutex> guard(lock_);
  static const char* lists[] = {"2Cloud_free", "2Cloud_paid", "2Router"};
  // This test must stay ahead of lists[kind], which has entries for 0 to 2 only. Larger kinds, and
  // a missing blacklist, count as supported.
  if (kind > 2) return true;
  const Value* blacklist = object(object(&configDict_, "Config"), "RecorderBlacklist");
  return !containsText(array(blacklist, lists[kind]), site);
}

std::optional<std::string> FeatureManager::getURLByRecorderType(uint64_t kind, const std::string& site) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* recorder = object(object(&configDict_, "Config"), "Recorder");
  if (kind == 1) return text(recorder, "lr_router_firmware_upgrade");
  // "eu" may stand anywhere in the site for the European list to be chosen.
  if (kind == 0)
    return text(recorder, site.find("eu") != std::string::npos ? "lr_support_list_eu" : "lr_support_list_others");
  return std::nullopt;
}

Value FeatureManager::getTessaraConfig() {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* config = object(&configDict_, "Config");
  if (config && config->contains("uap")) return (*config)["uap"];
  return Value();
}

std::optional<std::string> FeatureManager::getWebURLByWeb_pageTag(const std::string& tag) {
  std::lock_guard<std::mutex> guard(lock_);
  return text(object(object(&configDict_, "Config"), "web_pages"), tag);
}

std::optional<std::string> FeatureManager::getSupportedAPPNameByModel(const std::string& model) {
  std::lock_guard<std::mutex> guard(lock_);
  const Value* unsupported = object(&configDict_, "Unsupported");
  // Three outcomes are kept apart: none when the document has no Unsupported section, an empty
  // text when no entry lists the model, and otherwise the key of the first entry that does.
  if (!unsupported) return std::nullopt;
  for (auto it = unsupported->begin(); it != unsupported->end(); ++it)
    if (containsText(array(&*it, "models"), model)) return it.key();
  return std::string();
}

std::optional<std::string> FeatureManager::getAPPDownloadURLByName(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  // An entry under Unsupported settles the answer even when it has no "ios" text; the general
  // "uap" link is read only for names without an entry.
  if (const Value* entry = object(object(&configDict_, "Unsupported"), name)) return text(entry, "ios");
  return text(object(object(&configDict_, "Config"), "uap"), "ios");
}
