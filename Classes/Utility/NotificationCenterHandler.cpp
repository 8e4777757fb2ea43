#include "NotificationCenterHandler.h"

NotificationCenterHandler& NotificationCenterHandler::sharedInstance() {
  // Run-once by the language's static initialisation, and never destroyed, like the centre it
  // forwards to: pages released at exit still stop observing through it.
  static NotificationCenterHandler* const instance = new NotificationCenterHandler;
  return *instance;
}

const void* NotificationCenterHandler::objectIdentity(const std::any& object) {
  if (!object.has_value()) return nullptr;
  if (auto p = std::any_cast<const void*>(&object)) return *p;
  if (auto p = std::any_cast<void*>(&object)) return *p;
  if (auto p = std::any_cast<std::shared_ptr<void>>(&object)) return p->get();
  if (auto p = std::any_cast<std::shared_ptr<const void>>(&object)) return p->get();
  return nullptr;
}

void NotificationCenterHandler::addObserver(const void* observer, const std::string& name, const void* object,
                                            Handler handler) {
  if (!handler) return;
  if (!object) {
    platform::NotificationCenter::defaultCenter().addObserver(observer, name, std::move(handler));
    return;
  }
  platform::NotificationCenter::defaultCenter().addObserver(
      observer, name, [object, h = std::move(handler)](const platform::Notification& n) {
        if (objectIdentity(n.object) == object) h(n);
      });
}

void NotificationCenterHandler::removeObserver(const void* observer, const std::string& name, const void*) {
  // The centre keeps no object per registration; removing by name drops the filtered ones too.
  platform::NotificationCenter::defaultCenter().removeObserver(observer, name);
}

void NotificationCenterHandler::removeObserver(const void* observer) {
  platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

void NotificationCenterHandler::postNotificationName(const std::string& name, std::any object) {
  platform::NotificationCenter::defaultCenter().post(name, std::move(object));
}
