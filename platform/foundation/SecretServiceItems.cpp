#include "platform/foundation/SecretServiceItems.h"

#include <cstdlib>
#include <filesystem>

#ifdef TESSARA_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace platform {

#ifdef TESSARA_HAVE_LIBSECRET

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {"org.tessara.Keychain",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"home", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Whether a session bus is there to ask: without one libsecret would try to launch a bus of its
// own for an X display, which a headless program must not do.
bool sessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

bool failed(GError* error) {
  if (!error) return false;
  g_error_free(error);
  return true;
}

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr int kBusTimeoutMs = 2000;

GVariant* callBus(GDBusConnection* bus, const char* method, GVariant* args) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                  args, nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
  if (failed(error)) return nullptr;
  return reply;
}

// Whether a Secret Service owns its name on the bus, or the bus can start one.
bool serviceOnBus(GDBusConnection* bus) {
  bool found = false;
  if (GVariant* r = callBus(bus, "NameHasOwner", g_variant_new("(s)", kServiceName))) {
    gboolean owned = FALSE;
    g_variant_get(r, "(b)", &owned);
    found = owned;
    g_variant_unref(r);
  }
  if (found) return true;
  if (GVariant* r = callBus(bus, "ListActivatableNames", nullptr)) {
    GVariantIter* names = nullptr;
    g_variant_get(r, "(as)", &names);
    const gchar* name = nullptr;
    while (names && g_variant_iter_loop(names, "&s", &name))
      if (g_strcmp0(name, kServiceName) == 0) found = true;
    if (names) g_variant_iter_free(names);
    g_variant_unref(r);
  }
  return found;
}

}  // namespace

std::unique_ptr<SecretServiceItems> SecretServiceItems::connect(const std::string& dataDirectory) {
  if (!sessionBus()) return nullptr;
  // The session bus going away (the desktop session ends, a test's private bus stops) must not end
  // the program, as it would by default: later calls then fail and answer "no item".
  static GDBusConnection* bus = [] {
    GError* error = nullptr;
    GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (failed(error)) return static_cast<GDBusConnection*>(nullptr);
    g_dbus_connection_set_exit_on_close(c, FALSE);
    return c;
  }();
  if (!bus) return nullptr;
  // Ask the bus first: libsecret keeps the first connection it makes to the service, and one made
  // before any service was there would stay unusable.
  if (!serviceOnBus(bus)) return nullptr;
  // A look-up of an item nobody stores answers only when a Secret Service is on the bus.
  GError* error = nullptr;
  gchar* none = secret_password_lookup_sync(schema(), nullptr, &error, "service", "", "account", "", "home",
                                            dataDirectory.c_str(), nullptr);
  if (none) secret_password_free(none);
  if (failed(error)) return nullptr;
  return std::unique_ptr<SecretServiceItems>(new SecretServiceItems(dataDirectory));
}

std::optional<std::string> SecretServiceItems::get(const std::string& service, const std::string& account) const {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                              account.c_str(), "home", home_.c_str(), nullptr);
  if (failed(error) || !secret) return std::nullopt;
  std::string out(secret);
  secret_password_free(secret);
  return out;
}

bool SecretServiceItems::set(const std::string& service, const std::string& account, const std::string& secret) {
  GError* error = nullptr;
  const std::string label = "tessara: " + service + " / " + account;
  const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                     nullptr, &error, "service", service.c_str(), "account",
                                                     account.c_str(), "home", home_.c_str(), nullptr);
  return !failed(error) && stored;
}

bool SecretServiceItems::remove(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                                      account.c_str(), "home", home_.c_str(), nullptr);
  return !failed(error) && removed;
}

bool SecretServiceItems::removeService(const std::string& service) {
  GError* error = nullptr;
  const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "home",
                                                      home_.c_str(), nullptr);
  return !failed(error) && removed;
}

#else

std::unique_ptr<SecretServiceItems> SecretServiceItems::connect(const std::string&) {
  return nullptr;
}
std::optional<std::string> SecretServiceItems::get(const std::string&, const std::string&) const {
  return std::nullopt;
}
bool SecretServiceItems::set(const std::string&, const std::string&, const std::string&) {
  return false;
}
bool SecretServiceItems::remove(const std::string&, const std::string&) {
  return false;
}
bool SecretServiceItems::removeService(const std::string&) {
  return false;
}

#endif

}  // namespace platform
