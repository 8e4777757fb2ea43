/*
 * Keeps preferences as one in-memory JSON object and mirrors it to a file. Reads copy a value out
 * under mu_; a change marks the object dirty and queues a background write unless one is already
 * waiting. That write goes through synchronize(). Where both locks are needed, writeMu_ is taken
 * before mu_, and the file is written with mu_ released so that readers don't wait for the disk.
 */
#include "platform/foundation/UserDefaults.h"

#include <memory>

#include "platform/foundation/Paths.h"

namespace platform {

namespace {
std::mutex g_defaultsMu;
std::unique_ptr<UserDefaults> g_defaults;

Value readObject(const std::filesystem::path& file) {
  std::string text;
  if (!paths::readFile(file, text)) return Value::object();
  // A damaged file must not take the application down: start from empty defaults instead.
  Value v = Value::parse(text, nullptr, false);
  return v.is_object() ? v : Value::object();
}
}  // namespace

UserDefaults& UserDefaults::standard() {
  std::lock_guard lk(g_defaultsMu);
  if (!g_defaults)
    g_defaults = std::make_unique<UserDefaults>(paths::dataDirectory() / "Preferences" / "defaults.json");
  return *g_defaults;
}

// References handed out by standard() dangle after this; the next standard() call builds a new
// object from the data directory of that moment.
void UserDefaults::resetStandard() {
  std::lock_guard lk(g_defaultsMu);
  g_defaults.reset();
}

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), writer_(std::make_unique<DispatchQueue>("user-defaults")) {
  data_ = readObject(file_);
}

UserDefaults::~UserDefaults() {
  writer_.reset();  // runs the queued write, if any
  synchronize();
}

Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lk(mu_);
  auto it = data_.find(key);
  return it == data_.end() ? Value() : *it;
}

bool UserDefaults::hasKey(const std::string& key) const {
  std::lock_guard lk(mu_);
  return data_.contains(key);
}

std::string UserDefaults::stringForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number()) return describe(v);
  return {};
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
  return intValue(objectForKey(key));
}
double UserDefaults::doubleForKey(const std::string& key) const {
  return doubleValue(objectForKey(key));
}
bool UserDefaults::boolForKey(const std::string& key) const {
  return boolValue(objectForKey(key));
}

void UserDefaults::setObject(const std::string& key, Value value) {
  bool queue = false;
  {
    std::lock_guard lk(mu_);
    if (value.is_null()) {
      data_.erase(key);
    } else {
      data_[key] = std::move(value);
    }
    dirty_ = true;
    queue = !writeQueued_;
    writeQueued_ = true;
  }
  // Written soon after on the writer's thread, with every change made until then.
  if (queue) {
    writer_->async([this] {
      {
        std::lock_guard lk(mu_);
        // Cleared before the snapshot is taken, so a change that comes too late for it queues a
        // write of its own.
        writeQueued_ = false;
      }
      synchronize();
    });
  }
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  setObject(key, Value());
}

bool UserDefaults::synchronize() {
  std::lock_guard writing(writeMu_);
  std::string text;
  {
    std::lock_guard lk(mu_);
    // A missing file is written even when nothing changed.
    if (!dirty_ && std::filesystem::exists(file_)) return true;
    text = data_.dump(2);
    // Cleared with the snapshot, so a change made during the file write sets it again and stays
    // pending.
    dirty_ = false;
  }
  bool ok = paths::writeFileAtomically(file_, text, 0600);
  ++fileWrites_;
  if (!ok) {
    std::lock_guard lk(mu_);
    dirty_ = true;
  }
  return ok;
}

void UserDefaults::reload() {
  // Must come before the locks: the queued write takes both itself, and waiting for it while
  // holding them would deadlock.
  writer_->drain();
  std::lock_guard writing(writeMu_);
  std::lock_guard lk(mu_);
  data_ = readObject(file_);
  dirty_ = false;
}

}  // namespace platform
