/*
 * Maps layout names to builder functions and runs a builder to make a screen's view tree; byId()
 * then finds views in it.
 */
#include "platform/ui/Layouts.h"

#include <map>
#include <mutex>

#include "platform/ui/Application.h"

namespace platform::ui {

namespace {
std::mutex g_mu;
// Made on first use, so static initialisers in other sources can register layouts.
std::map<std::string, Layouts::Builder>& registry() {
  static std::map<std::string, Layouts::Builder> r;
  return r;
}
}  // namespace

void Layouts::registerLayout(const std::string& name, Builder builder) {
  std::lock_guard lk(g_mu);
  registry()[name] = std::move(builder);
}

bool Layouts::has(const std::string& name) {
  std::lock_guard lk(g_mu);
  return registry().count(name) != 0;
}

std::shared_ptr<View> Layouts::load(const std::string& name, ViewController* owner) {
  Builder b;
  {
    std::lock_guard lk(g_mu);
    auto it = registry().find(name);
    if (it == registry().end()) return nullptr;
    // Copied under the lock and run outside it: g_mu is not recursive, and a builder may itself
    // call load().
    b = it->second;
  }
  return b ? b(owner) : nullptr;
}

std::shared_ptr<View> Layouts::byId(const std::shared_ptr<View>& root, const std::string& id) {
  // Depth first, so a parent wins over its children.
  if (!root) return nullptr;
  if (root->testId() == id) return root;
  for (const auto& v : root->subviews())
    if (auto found = byId(v, id)) return found;
  return nullptr;
}

std::string Layouts::nameForIdiom(const std::string& base) {
  return Application::shared().isPad() ? base + "_iPad" : base;
}

}  // namespace platform::ui
