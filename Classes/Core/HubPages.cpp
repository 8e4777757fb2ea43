/*
 * Keeps one process-wide table of makers and builds pages from it on request. Registering stores a
 * maker under the mutex, and a later one for the same name replaces the earlier. Each make
 * function copies its maker under the lock and calls it after the lock is released. An empty maker
 * and one that returns null both end in notMade; where assertions are compiled out, the caller
 * then receives null and must cope with it.
 */
#include "HubPages.h"

#include <cassert>
#include <cstdio>
#include <map>
#include <mutex>

using namespace platform::ui;

namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, HubPages::Maker> pages;
  HubPages::ServiceMaker service;
  HubPages::AccountFlowMaker account;
};

Registry& registry() {
  static Registry r;
  return r;
}

// A page, flow or controller was asked for that the program never registered (or whose maker made
// nothing): a programming error, said in the log and stopping a checking build. A release build
// goes on without the page.
void notMade(const char* what, const std::string& name, bool registered) {
  if (registered)
    std::fprintf(stderr, "HubPages: the %s registered for \"%s\" made none\n", what, name.c_str());
  else
    std::fprintf(stderr, "HubPages: no %s registered for \"%s\"\n", what, name.c_str());
  // A string literal is never null, so the condition stays false and the text appears in the
  // assertion message.
  assert(false && "the hub was asked for a page the program does not make");
}

}  // namespace

void HubPages::registerPage(const std::string& className, Maker maker) {
  std::lock_guard lock(registry().mu);
  registry().pages[className] = std::move(maker);
}

void HubPages::registerServiceController(ServiceMaker maker) {
  std::lock_guard lock(registry().mu);
  registry().service = std::move(maker);
}

void HubPages::registerAccountFlow(AccountFlowMaker maker) {
  std::lock_guard lock(registry().mu);
  registry().account = std::move(maker);
}

void HubPages::resetRegistrations() {
  std::lock_guard lock(registry().mu);
  registry().pages.clear();
  // An empty std::function tests false, so later requests count as unregistered.
  registry().service = nullptr;
  registry().account = nullptr;
}

std::shared_ptr<ViewController> HubPages::make(const std::string& className) {
  // Copied out so that the maker runs unlocked: std::mutex is not recursive, and a maker asking
  // for another page would otherwise lock it twice.
  Maker maker;
  {
    std::lock_guard lock(registry().mu);
    auto it = registry().pages.find(className);
    if (it != registry().pages.end()) maker = it->second;
  }
  if (maker) {
    if (auto page = maker()) return page;
  }
  notMade("page", className, static_cast<bool>(maker));
  return nullptr;
}

std::shared_ptr<NavigationController> HubPages::makeServiceController(
    const std::shared_ptr<NavigationController>& contentNavigation) {
  ServiceMaker maker;
  {
    std::lock_guard lock(registry().mu);
    maker = registry().service;
  }
  if (maker) {
    if (auto nav = maker(contentNavigation)) return nav;
  }
  // The quoted name only labels the log line; this maker has its own slot outside the page table.
  notMade("service controller", "ServiceController", static_cast<bool>(maker));
  return nullptr;
}

std::shared_ptr<ViewController> HubPages::makeAccountFlow(bool onlySignIn, bool skip, AccountFinish finish) {
  AccountFlowMaker maker;
  {
    std::lock_guard lock(registry().mu);
    maker = registry().account;
  }
  if (maker) {
    if (auto flow = maker(onlySignIn, skip, finish)) return flow;
  }
  notMade("account flow", "TessaraAccountNavigationController", static_cast<bool>(maker));
  return nullptr;
}
