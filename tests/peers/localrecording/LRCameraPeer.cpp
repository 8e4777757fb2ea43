/*
 * Plays a camera's administration endpoints for local recording on top of the shared device
 * servers. The constructor registers four endpoints behind the same administrator check; once it
 * passes, either a scripted answer goes out or the handler here replies. The handlers and a test's
 * direct calls share the volume list and one configuration object, both guarded by mu_.
 */
#include "peers/localrecording/LRCameraPeer.h"

#include "platform/crypto/Base64.h"

namespace tessara::peers {

using platform::Value;

LRCameraPeer::LRCameraPeer(std::string password, Options options)
    : LRDevicePeer(std::move(options)), password_(std::move(password)) {
  auto admin = [this](HttpExchange& ex) { return checkAdmin(ex); };
  route("autodiscover.cgi", admin, [this](HttpExchange& ex) {
    std::lock_guard lk(mu_);
    json(ex, Value{{"result", "success"}, {"data", volumes_}});
  });
  route("queryconf.cgi", admin, [this](HttpExchange& ex) {
    std::lock_guard lk(mu_);
    // The result field is added to a copy, so it does not end up in the stored configuration that
    // config() returns.
    Value answer = config_;
    answer["result"] = "success";
    json(ex, answer);
  });
  route("setconf.cgi", admin, [this](HttpExchange& ex) {
    Value written = Value::object();
    // A repeated field keeps its last value. The new object replaces the old one whole, so fields
    // missing from the form are gone afterwards.
    for (auto& [k, v] : formPairs(ex.request().body)) written[k] = v;
    {
      std::lock_guard lk(mu_);
      config_ = written;
    }
    json(ex, Value{{"result", "success"}});
  });
  route("unbindsetting.cgi", admin, [this](HttpExchange& ex) {
    {
      std::lock_guard lk(mu_);
      config_ = Value::object();
    }
    json(ex, Value{{"result", "success"}});
  });
}

void LRCameraPeer::addVolume(Value volume) {
  std::lock_guard lk(mu_);
  volumes_.push_back(std::move(volume));
}

Value LRCameraPeer::config() const {
  std::lock_guard lk(mu_);
  return config_;
}

void LRCameraPeer::setConfig(Value config) {
  std::lock_guard lk(mu_);
  config_ = std::move(config);
}

bool LRCameraPeer::checkAdmin(HttpExchange& ex) {
  const std::string expected = "Basic " + platform::crypto::base64Encode("admin:" + password_);
  if (ex.request().header("Authorization") == expected && ex.request().header("Cookie") == "uid=" + expected)
    return true;
  ex.respond(401, "Auth failed", "text/plain");
  return false;
}

}  // namespace tessara::peers
