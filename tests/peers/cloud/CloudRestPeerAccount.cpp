// The account side of the simulated cloud that the sign-in, consent and sign-up pages see: the
// terms re-consent flag of the sign-in redirect, the kept profile, accounts made by sign-up, and
// the forgot-password pages.
#include "peers/cloud/CloudRestPeer.h"
#include "platform/crypto/Digest.h"

namespace tessara::peers {

namespace {

using Json = nlohmann::ordered_json;

// Consents count as given in several JSON forms: true, any non-zero number, or exactly the strings
// "1" or "true". Everything else is false, including "0", "yes", null, arrays and objects.
bool truthy(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return v.get<std::string>() == "1" || v.get<std::string>() == "true";
  return false;
}

// The link in this page is a literal, so it has to stay equal to kForgotPasswordPath plus "/sent",
// the second path that serveAccountPages() registers.
const char* const kForgotPage =
    "<!DOCTYPE html><html><head><title>Reset your password</title></head><body>"
    "<h1>Forgot your password?</h1>"
    "<p>Enter the e-mail address of your account and we send you a link to choose a new password.</p>"
    "<ul><li>The link stays valid for one day.</li><li>Check your spam folder too.</li></ul>"
    "<p><a href=\"/me/user/forgot_pwd/sent\">Send the link</a></p>"
    "</body></html>";

}  // namespace

void CloudRestPeer::serveAccountPages() {
  http_.handle(kForgotPasswordPath, [](HttpExchange& ex) { ex.respond(200, kForgotPage, "text/html; charset=utf-8"); });
  http_.handle(std::string(kForgotPasswordPath) + "/sent", [](HttpExchange& ex) {
    HttpFields f;
    f.add("Location", "http://localhost/");
    ex.respond(302, "", "text/html", f);
  });
}

// Only the flag changes. Consents already stored in profile_ stay there, so a later
// "/me/user/update" that leaves both set clears the flag again, whatever field it was sent for.
void CloudRestPeer::setTosPending(bool pending) {
  std::lock_guard lk(mu_);
  tosPending_ = pending;
}

bool CloudRestPeer::tosPending() const {
  std::lock_guard lk(mu_);
  return tosPending_;
}

// Returns a copy taken under the lock. It is null until an account route has first built the
// profile, and again after setAccount().
Json CloudRestPeer::profile() const {
  std::lock_guard lk(mu_);
  return profile_;
}

// The names come out in the map's sorted order, not in the order of sign-up.
std::vector<std::string> CloudRestPeer::createdAccounts() const {
  std::lock_guard lk(mu_);
  std::vector<std::string> out;
  for (const auto& [name, pw] : createdAccounts_) out.push_back(name);
  return out;
}

// Takes mu_ itself, and std::mutex is not recursive, so a caller must not already hold it. The
// configured password is kept as plain text and hashed here, while created accounts already hold
// the hash.
bool CloudRestPeer::isKnownAccount(const std::string& name, const std::string& passwordMd5) const {
  std::lock_guard lk(mu_);
  if (name == options_.account && passwordMd5 == platform::crypto::toHex(platform::crypto::md5(options_.password)))
    return true;
  auto it = createdAccounts_.find(name);
  return it != createdAccounts_.end() && it->second == passwordMd5;
}

// Returning false means nothing was answered and the caller still has to handle the request. The
// change routes are handed over before mu_ is taken, because serveAccountChange() locks it too.
bool CloudRestPeer::serveAccountRoute(HttpExchange& ex) {
  const HttpPeerRequest& req = ex.request();
  if (req.path == "/me/user/change_email" || req.path == "/me/user/change_password") return serveAccountChange(ex);
  if (req.path != "/me/user/info" && req.path != "/me/user/update" && req.path != "/me/user/add") return false;
  // With exceptions turned off, a malformed body parses to a discarded value that is not an
  // object. It then ends up as empty data, just like a missing "data" member.
  const Json body = Json::parse(req.body, nullptr, false);
  const Json data =
      body.is_object() && body.contains("data") && body["data"].is_object() ? body["data"] : Json::object();
  std::lock_guard lk(mu_);
  // The profile is built on first use, so its "email" takes the account name valid at that moment.
  if (profile_.is_null()) {
    profile_ = {{"first_name", "Demo"},      {"last_name", "User"},       {"nickname", "demo"},
                {"email", options_.account}, {"language", "en"},          {"country", "US"},
                {"receive_news", 0},         {"privacy_policy_agree", 0}, {"tos_agree", 0}};
  }
  if (req.path == "/me/user/add") {
    const std::string email = data.value("email", "");
    const std::string password = data.value("password", "");
    if (email.empty() || password.empty()) {
      ex.respond(400, R"({"error": {"code": 2, "message": "missing e-mail address or password"}})", "application/json");
      return true;
    }
    // Signing up again with the same e-mail address replaces the earlier password hash instead of
    // failing.
    createdAccounts_[email] = platform::crypto::toHex(platform::crypto::md5(password));
    const std::string token = "user-tok-" + std::to_string(++tokenSerial_) + "-new";
    validTokens_.insert(token);
    issued_.push_back(token);
    ex.respond(200, Json{{"data", {{"access_token", token}}}}.dump(), "application/json");
    return true;
  }
  // An update merges: keys not sent keep their values, and "password" is left out so that the
  // profile never shows it. The consents are tested on the merged result, so "tos_agree" in one
  // request and "privacy_policy_agree" in a later one together clear the flag.
  if (req.path == "/me/user/update") {
    for (auto it = data.begin(); it != data.end(); ++it)
      if (it.key() != "password") profile_[it.key()] = it.value();
    // Both consents given: the next sign-in no longer asks for them.
    if (truthy(profile_.value("privacy_policy_agree", Json(0))) && truthy(profile_.value("tos_agree", Json(0))))
      tosPending_ = false;
  }
  // Info and update both end here. The two flags go into a copy, so profile_ does not store them
  // and each answer shows their current state.
  Json answer = profile_;
  answer["email_verified"] = emailVerified_ ? 1 : 0;
  answer["account_expired"] = accountExpired_ ? 1 : 0;
  ex.respond(200, Json{{"data", answer}}.dump(), "application/json");
  return true;
}

// The account's e-mail address or password changes only with the current password (its MD5, as
// the client sends it); later sign-ins need the new values and refuse the old ones.
bool CloudRestPeer::serveAccountChange(HttpExchange& ex) {
  const HttpPeerRequest& req = ex.request();
  const Json body = Json::parse(req.body, nullptr, false);
  const Json data =
      body.is_object() && body.contains("data") && body["data"].is_object() ? body["data"] : Json::object();
  const std::string given = data.value("password", "");
  std::lock_guard lk(mu_);
  if (given.empty() || given != platform::crypto::toHex(platform::crypto::md5(options_.password))) {
    ex.respond(400, R"({"error": {"code": 3, "message": "the current password is not correct"}})", "application/json");
    return true;
  }
  if (req.path == "/me/user/change_email") {
    const std::string email = data.value("email", "");
    if (email.empty() || email.find('@') == std::string::npos) {
      ex.respond(400, R"({"error": {"code": 2, "message": "not an e-mail address"}})", "application/json");
      return true;
    }
    options_.account = email;
    // A profile not built yet needs no change here, since serveAccountRoute() will fill it from
    // options_.account.
    if (profile_.is_object()) profile_["email"] = email;
  } else {
    const std::string fresh = data.value("new_password", "");
    if (fresh.empty()) {
      ex.respond(400, R"({"error": {"code": 2, "message": "missing new password"}})", "application/json");
      return true;
    }
    options_.password = fresh;
  }
  // Refused changes have returned above, so only applied ones are counted.
  ++accountChanges_;
  ex.respond(200, R"({"result": "ok", "data": {}})", "application/json");
  return true;
}

std::string CloudRestPeer::accountName() const {
  std::lock_guard lk(mu_);
  return options_.account;
}

void CloudRestPeer::setAccount(std::string name, std::string password) {
  std::lock_guard lk(mu_);
  options_.account = std::move(name);
  options_.password = std::move(password);
  // A null profile makes the next account route rebuild the default one with the new name. Created
  // accounts, issued tokens and the change counter are left alone.
  profile_ = Json();
}

size_t CloudRestPeer::accountChanges() const {
  std::lock_guard lk(mu_);
  return accountChanges_;
}

}  // namespace tessara::peers
