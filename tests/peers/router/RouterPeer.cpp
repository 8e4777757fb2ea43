#include "peers/router/RouterPeer.h"

namespace tessara::peers {

using router::FormFields;

RouterPeer::RouterPeer() : RouterPeer(Options{}) {}

RouterPeer::RouterPeer(Options options) : options_(std::move(options)), state_(router::RouterState::defaults()) {
  HttpPeer::Options o;
  o.tls = options_.tls;
  o.bindAddress = options_.bindAddress;
  http_ = std::make_unique<HttpPeer>(o);
  install();
}

RouterPeer::~RouterPeer() {
  http_->stop();
}

platform::Value RouterPeer::connInfo() const {
  return platform::Value{{options_.tls ? "HTTPS" : "HTTP", {{"servip", options_.bindAddress}, {"servport", port()}}}};
}

platform::Value RouterPeer::config() const {
  return platform::Value{{"PASSWORD", options_.password}};
}

void RouterPeer::install() {
  if (options_.auth != HttpPeer::Auth::None) http_->requireAuth(options_.auth, "admin", options_.password);
  http_->handle("/goform/form_login", [this](HttpExchange& ex) { onLogin(ex); });
  http_->handlePrefix("/goform/", [this](HttpExchange& ex) { onForm(ex); });
  http_->handlePrefix("/tessara/", [this](HttpExchange& ex) { onPage(ex); });
}

void RouterPeer::onLogin(HttpExchange& ex) {
  const auto fields = router::decodeForm(ex.request().body);
  const bool ok = ex.request().method == "POST" && fields && router::fieldOf(*fields, "login_n") == "admin" &&
                  router::fieldOf(*fields, "login_pass") == options_.password;
  {
    std::lock_guard lk(mu_);
    forms_.push_back({"/goform/form_login", ex.request().body, fields});
    if (ok) loggedIn_ = true;
  }
  ++(ok ? loginsAccepted_ : loginsRefused_);
  ex.respond(200, ok ? options_.loginAnswer : std::string("fail\r\n"), "text/html");
}

void RouterPeer::onPage(HttpExchange& ex) {
  std::optional<std::string> page;
  bool allowed;
  {
    std::lock_guard lk(mu_);
    allowed = loggedIn_ || !options_.requireLogin;
    if (allowed) page = router::renderPage(state_, ex.request().target);
  }
  if (!allowed) {
    ex.respond(200, "<html><body><form action=\"/goform/form_login\"></form></body></html>\r\n", "text/html");
    return;
  }
  if (!page) {
    ex.respond(404, "not found");
    return;
  }
  ++pagesServed_;
  ex.respond(200, *page, "text/xml");
}

void RouterPeer::onForm(HttpExchange& ex) {
  const std::string path = ex.request().path;
  const auto fields = router::decodeForm(ex.request().body);
  const bool test =
      path == "/goform/form_emailsetting" && fields && router::fieldOf(*fields, "config.smtp_email_action") == "true";
  std::string answer = "saved\r\n";
  bool silent = false;
  bool known = true;
  {
    std::lock_guard lk(mu_);
    forms_.push_back({path, ex.request().body, fields});
    if (path == "/goform/form_apply") {
      loggedIn_ = false;
    } else if (test) {
      answer = emailAnswer_;
      silent = emailSilent_;
    } else if (fields) {
      known = router::applyForm(state_, path, *fields);
    }
  }
  if (path == "/goform/form_apply") {
    ++reboots_;
    // The router answers, then restarts: the connection goes with it.
    ex.closeAfter();
    ex.respond(200, "rebooting\r\n", "text/html");
    return;
  }
  if (test) {
    ++emailTests_;
    if (silent) {
      ex.stall();
      return;
    }
  }
  if (!fields || !known) {
    ex.respond(400, "bad form\r\n", "text/html");
    return;
  }
  ex.respond(200, answer, "text/html");
}

router::RouterState RouterPeer::state() const {
  std::lock_guard lk(mu_);
  return state_;
}

void RouterPeer::setState(router::RouterState state) {
  std::lock_guard lk(mu_);
  state_ = std::move(state);
}

void RouterPeer::setEmailTestAnswer(std::string answer) {
  std::lock_guard lk(mu_);
  emailAnswer_ = std::move(answer);
}

void RouterPeer::setEmailTestSilent(bool silent) {
  std::lock_guard lk(mu_);
  emailSilent_ = silent;
}

std::vector<RouterPeer::CapturedForm> RouterPeer::forms() const {
  std::lock_guard lk(mu_);
  return forms_;
}

std::vector<RouterPeer::CapturedForm> RouterPeer::formsTo(const std::string& path) const {
  std::lock_guard lk(mu_);
  std::vector<CapturedForm> out;
  for (const auto& f : forms_)
    if (f.path == path) out.push_back(f);
  return out;
}

}  // namespace tessara::peers
