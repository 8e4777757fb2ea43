/*
 * Serves a simulated router over HTTP: logins, page reads and forms reach handlers on an HttpPeer,
 * which act on one RouterState. mu_ guards that state, the taught faults, the captured forms and
 * the session flags, while the counters are atomic. Handlers copy what they need under the lock
 * and answer after letting it go, so a stalled answer does not block other users of the state.
 * Pages and forms pass the session check first, then a taught fault, and only then get their
 * normal answer; a login skips the session check.
 */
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
  // A handler may be waiting in onForm for the held answer; letting it go first spares the
  // shutdown that wait of up to 30 s.
  releaseApplyAnswer();
  // Stopped here and not left to the member's destructor: the faults, flags and condition variable
  // are declared after http_, so they are destroyed before it, and the handlers use them.
  http_->stop();
}

void RouterPeer::holdApplyAnswer() {
  std::lock_guard lk(mu_);
  applyHeld_ = true;
}

void RouterPeer::releaseApplyAnswer() {
  {
    std::lock_guard lk(mu_);
    applyHeld_ = false;
  }
  // The flag was changed under mu_, so a handler between testing it and going to sleep cannot miss
  // this call.
  applyReleased_.notify_all();
}

platform::Value RouterPeer::connInfo() const {
  return platform::Value{{options_.tls ? "HTTPS" : "HTTP", {{"servip", options_.bindAddress}, {"servport", port()}}}};
}

platform::Value RouterPeer::config() const {
  return platform::Value{{"PASSWORD", options_.password}};
}

void RouterPeer::install() {
  if (options_.auth != HttpPeer::Auth::None) http_->requireAuth(options_.auth, "admin", options_.password);
  // This path also falls under the "/goform/" prefix; in onForm it would be answered as an unknown
  // form.
  http_->handle("/goform/form_login", [this](HttpExchange& ex) { onLogin(ex); });
  http_->handlePrefix("/goform/", [this](HttpExchange& ex) { onForm(ex); });
  http_->handlePrefix("/tessara/", [this](HttpExchange& ex) { onPage(ex); });
}

namespace {
constexpr const char* kLoginPage =
    "<html><body><form action=\"/goform/form_login\"><input name=\"login_n\"><input type=\"password\" "
    "name=\"login_pass\"></form></body></html>\r\n";
constexpr const char* kErrorPage =
    "<html><head><title>Error</title></head><body><h1>Error</h1><p>The request could not be completed.</p></body>"
    "</html>\r\n";
}  // namespace

// Takes mu_ itself, so the caller must not hold it. Each call uses up one counted request: taught
// with 2, the third request gets None. A negative count never runs down.
RouterPeer::Fault RouterPeer::takeFault(const std::string& path) {
  std::lock_guard lk(mu_);
  const auto it = faults_.find(path);
  if (it == faults_.end() || it->second.times == 0) return Fault::None;
  if (it->second.times > 0) --it->second.times;
  return it->second.fault;
}

bool RouterPeer::answerFault(HttpExchange& ex, Fault fault, const std::string& whole, bool form) {
  switch (fault) {
    case Fault::None:
      return false;
    case Fault::LoginPage:
      ex.respond(200, kLoginPage, "text/html");
      break;
    case Fault::Binary:
      // The length is given because the bytes include zeros, and a plain literal would end at the
      // first one.
      ex.respond(200, std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\xff\xfe\x00\x01", 20),
                 "application/octet-stream");
      break;
    case Fault::Empty:
      ex.respond(200, "", "text/html");
      break;
    case Fault::HalfPage:
      if (form) {
        // The answer is cut off by the connection closing: announced whole, sent in half.
        HttpFields f;
        f.add("Content-Type", "text/html");
        // For "saved\r\n", 7 bytes, this announces 15 and sends 3.
        f.add("Content-Length", std::to_string(whole.size() + 8));
        ex.writeHead(200, f);
        ex.write(whole.substr(0, whole.size() / 2));
        ex.abort();
      } else {
        // Only the XML is cut here; the half goes out as an ordinary answer.
        ex.respond(200, whole.substr(0, whole.size() / 2), "text/xml");
      }
      break;
    case Fault::HttpError:
      ex.respond(500, kErrorPage, "text/html");
      break;
    case Fault::ErrorPage:
      ex.respond(200, kErrorPage, "text/html");
      break;
    case Fault::Silent:
      ex.stall();
      break;
  }
  return true;
}

void RouterPeer::answerWith(const std::string& path, Fault fault, int times) {
  std::lock_guard lk(mu_);
  faults_[path] = {fault, times};
}

// loggedIn_ stays as it is; this flag overrides it, even when no login is required, until onLogin
// accepts one.
void RouterPeer::expireSession() {
  std::lock_guard lk(mu_);
  sessionExpired_ = true;
}

void RouterPeer::onLogin(HttpExchange& ex) {
  // A fault ends the login before anything is recorded: no captured form, no session change, no
  // count.
  if (answerFault(ex, takeFault("/goform/form_login"), "ok\r\n", true)) return;
  const auto fields = router::decodeForm(ex.request().body);
  const bool ok = ex.request().method == "POST" && fields && router::fieldOf(*fields, "login_n") == "admin" &&
                  router::fieldOf(*fields, "login_pass") == options_.password;
  {
    std::lock_guard lk(mu_);
    forms_.push_back({"/goform/form_login", ex.request().body, fields});
    if (ok) {
      loggedIn_ = true;
      sessionExpired_ = false;
    }
  }
  ++(ok ? loginsAccepted_ : loginsRefused_);
  // The status is 200 either way; only the body tells a refusal.
  ex.respond(200, ok ? options_.loginAnswer : std::string("fail\r\n"), "text/html");
}

void RouterPeer::onPage(HttpExchange& ex) {
  std::optional<std::string> page;
  bool allowed;
  {
    std::lock_guard lk(mu_);
    allowed = (loggedIn_ || !options_.requireLogin) && !sessionExpired_;
    if (allowed) page = router::renderPage(state_, ex.request().target);
  }
  if (!allowed) {
    ex.respond(200, kLoginPage, "text/html");
    return;
  }
  // Comes after the session check, so a request answered with the login page does not use up a
  // fault.
  if (answerFault(ex, takeFault(ex.request().path), page.value_or(""), false)) return;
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
  bool expired;
  {
    std::lock_guard lk(mu_);
    expired = sessionExpired_;
  }
  if (expired) {
    std::lock_guard lk(mu_);
    // Captured although not applied, so forms() still shows what the client sent.
    forms_.push_back({path, ex.request().body, fields});
  }
  if (expired) {
    ex.respond(200, kLoginPage, "text/html");
    return;
  }
  const Fault fault = takeFault(path);
  if (fault != Fault::None) {
    {
      std::lock_guard lk(mu_);
      forms_.push_back({path, ex.request().body, fields});
    }
    answerFault(ex, fault, path == "/goform/form_apply" ? "rebooting\r\n" : "saved\r\n", true);
    return;
  }
  {
    std::lock_guard lk(mu_);
    forms_.push_back({path, ex.request().body, fields});
    if (path == "/goform/form_apply") {
      loggedIn_ = false;
    } else if (test) {
      // A test does not reach applyForm, so settings sent along with it are not saved.
      answer = emailAnswer_;
      silent = emailSilent_;
    } else if (fields) {
      known = router::applyForm(state_, path, *fields);
    }
  }
  if (path == "/goform/form_apply") {
    ++reboots_;
    {
      std::unique_lock lk(mu_);
      // The wait gives up mu_ while it sleeps, so releaseApplyAnswer() and other requests can go
      // on.
      applyReleased_.wait_for(lk, std::chrono::seconds(30), [this] { return !applyHeld_; });
    }
    // The router answers, then restarts: the connection goes with it.
    ex.closeAfter();
    ex.respond(200, "rebooting\r\n", "text/html");
    ++applyAnswers_;
    return;
  }
  if (test) {
    ++emailTests_;
    if (silent) {
      ex.stall();
      return;
    }
  }
  // A malformed or unknown form has been captured by now but has changed no settings.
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
