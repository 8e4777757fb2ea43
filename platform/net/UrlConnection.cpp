#include "platform/net/UrlConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "platform/net/CurlDriver.h"

namespace platform::net {

namespace {

// A part without a length, or a very long one, is handed over in pieces of this size.
constexpr size_t kHandOverPiece = 1024 * 1024;

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

int64_t lengthOf(const HeaderFields& f) {
  const std::string v = f.get("Content-Length");
  if (v.empty()) return -1;
  char* end = nullptr;
  const long long n = std::strtoll(v.c_str(), &end, 10);
  return (end && *end == '\0' && n >= 0) ? n : -1;
}

}  // namespace

std::shared_ptr<UrlConnection> UrlConnection::start(UrlRequest request, std::weak_ptr<UrlConnectionDelegate> delegate) {
  auto conn = std::make_shared<UrlConnection>(Token{}, std::move(request), std::move(delegate));
  conn->running_ = true;
  conn->armIdleTimer(conn->request_.timeoutSeconds > 0 ? conn->request_.timeoutSeconds : 60.0);
  if (conn->threaded_) {
    conn->driver_.loop().post([conn] { conn->begin(); });
  } else {
    conn->begin();
  }
  return conn;
}

UrlConnection::UrlConnection(Token, UrlRequest request, std::weak_ptr<UrlConnectionDelegate> delegate)
    : request_(std::move(request)),
      delegate_(std::move(delegate)),
      threaded_(request_.onNetworkThread),
      driver_(threaded_ ? CurlDriver::network() : CurlDriver::main()),
      home_(RunLoop::main()) {}

UrlConnection::~UrlConnection() {
  if (threaded_ && idleTimer_ && !home_.isLoopThread()) {
    // The last owner was the network thread: the timer belongs to the main loop.
    home_.post([timer = std::move(idleTimer_)] { timer->invalidate(); });
  }
  stopIdleTimer();
  // The driver holds running transfers, so a connection only dies once its transfer is out of it.
}

void UrlConnection::begin() {
  if (cancelled_) return;  // cancelled before the network thread got to it
  ++attempts_;
  status_ = 0;
  headers_ = {};
  challenges_.clear();
  responseDelivered_ = false;
  answerChallenge_ = false;
  multipart_.reset();
  pending_.clear();
  inPart_ = false;
  partExpected_ = -1;
  partReceived_ = 0;
  paused_ = false;
  if (attemptUrl_.empty()) {
    easy_ = std::make_unique<CurlEasy>(request_, authorization_);
  } else {
    UrlRequest at = request_;
    at.url = attemptUrl_;
    easy_ = std::make_unique<CurlEasy>(at, authorization_);
  }
  if (!easy_->ok()) {
    // Reported from the loop, never from inside start().
    auto self = shared_from_this();
    UrlError e = easy_->setupError();
    home_.post([self, e] {
      if (!self->cancelled_) self->fail(e);
    });
    return;
  }
  CURL* h = easy_->handle();
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &UrlConnection::onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &UrlConnection::onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  driver_.add(shared_from_this(), h);
}

void UrlConnection::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  running_ = false;
  stopIdleTimer();
  stopTransfer();
}

void UrlConnection::stopTransfer() {
  if (!threaded_) {
    if (easy_) driver_.remove(easy_->handle());
    return;
  }
  // The transfer belongs to the network thread; removing one that already ended does nothing.
  auto self = shared_from_this();
  driver_.loop().post([self] {
    if (self->easy_) self->driver_.remove(self->easy_->handle());
  });
}

size_t UrlConnection::onHeader(char* data, size_t size, size_t n, void* selfPtr) {
  auto* self = static_cast<UrlConnection*>(selfPtr);
  const size_t total = size * n;
  if (self->cancelled_) return 0;
  self->touch();
  std::string_view line(data, total);
  if (line.starts_with("HTTP/")) {
    // A new answer (after an interim one or a redirect): start over.
    self->status_ = 0;
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos)
      self->status_ = std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
    self->headers_ = {};
    self->challenges_.clear();
    return total;
  }
  const std::string_view t = trim(line);
  if (t.empty()) return self->headersDone() ? total : 0;
  const size_t colon = t.find(':');
  if (colon != std::string_view::npos) {
    std::string name(trim(t.substr(0, colon)));
    std::string value(trim(t.substr(colon + 1)));
    if (strcasecmp(name.c_str(), "WWW-Authenticate") == 0) self->challenges_.push_back(value);
    self->headers_.add(std::move(name), std::move(value));
  }
  return total;
}

bool UrlConnection::headersDone() {
  if (status_ >= 100 && status_ < 200) return true;
  const bool redirect = status_ == 301 || status_ == 302 || status_ == 303 || status_ == 307 || status_ == 308;
  if (request_.followRedirects && redirect && headers_.has("Location")) return true;  // libcurl follows it
  if (status_ == 401 && request_.credentials) {
    const HttpAuth::Challenge c = HttpAuth::pick(challenges_);
    // A stale nonce is not a wrong account: answered once more with the new nonce.
    const bool staleAgain = attempts_ > 1 && !staleAnswered_ && c.scheme == HttpAuth::Scheme::Digest && c.stale &&
                            challenge_.scheme == HttpAuth::Scheme::Digest;
    if (staleAgain) staleAnswered_ = true;
    // A redirect to another address of the same host challenges for that address: our answer was
    // made for the first one (or libcurl did not carry it over), so the new challenge is answered
    // at the new address. Another host gets no answer; a bounded number of hops.
    bool movedOn = false;
    if (attempts_ > 1 && !staleAgain) {
      movedOn = c.scheme != HttpAuth::Scheme::None &&
                HttpAuth::movedOnWithinHost(request_, authorizedUrl_, easy_->effectiveUrl(), redirectChallenges_);
      if (movedOn) ++redirectChallenges_;
    }
    if (attempts_ > 1 && !staleAgain && !movedOn) {
      authFailure_ = UrlError{UrlErrorCode::UserCancelledAuthentication, "bad user name or password", request_.url};
      return false;
    }
    if (c.scheme == HttpAuth::Scheme::Basic && !HttpAuth::basicAllowed(request_.url, easy_->effectiveUrl())) {
      authFailure_ = UrlError{UrlErrorCode::UserCancelledAuthentication,
                              "Basic credentials are not sent to another host than the request's", request_.url};
      return false;
    }
    if (c.scheme != HttpAuth::Scheme::None) {
      challenge_ = c;
      answerChallenge_ = true;
      return false;  // ends this attempt at once; the next one carries the answer
    }
  }
  top_ = {};
  top_.statusCode = status_;
  top_.url = easy_->effectiveUrl();
  top_.headers = headers_;
  top_.expectedContentLength = lengthOf(headers_);
  const std::string type = headers_.get("Content-Type");
  if (request_.splitMultipart && status_ >= 200 && status_ < 300 &&
      startsWithNoCase(type, "multipart/x-mixed-replace")) {
    if (auto boundary = MultipartParser::boundaryOf(type)) {
      MultipartParser::Listener l;
      l.partBegin = [this](const HeaderFields& part) {
        UrlResponse r = top_;
        r.partHeaders = part;
        r.partIndex = multipart_->partsBegun() - 1;
        r.expectedContentLength = lengthOf(part);
        deliverResponse(r);
      };
      l.partData = [this](std::span<const uint8_t> bytes) { deliverData(bytes); };
      multipart_ = std::make_unique<MultipartParser>(*boundary, std::move(l));
      return !cancelled_;
    }
  }
  deliverResponse(top_);
  return !cancelled_;
}

size_t UrlConnection::onBody(char* data, size_t size, size_t n, void* selfPtr) {
  auto* self = static_cast<UrlConnection*>(selfPtr);
  const size_t total = size * n;
  if (self->cancelled_) return 0;
  if (self->threaded_ && self->undelivered_.load() >= kMaxUndelivered) {
    // libcurl keeps these bytes and offers them again once the main thread caught up.
    self->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  auto keep = self->shared_from_this();
  if (!self->threaded_) return self->takeBody(data, total);
  // libcurl hands a read over in pieces of 16 KiB, so what one read of the socket completes (often
  // several pictures) goes to the main thread together when libcurl is done with the socket: one
  // lock and at most one wake-up per read, none for a read that completed nothing (the idle clock
  // learns of it through netActivity_). A long run of reads flushes on its way.
  self->inRead_ = true;
  const size_t taken = self->takeBody(data, total);
  self->inRead_ = false;
  if (self->outboxBytes_ >= kFlushBytes) {
    self->flushOutbox();
  } else if (!self->outbox_.empty() && !self->flushDeferred_) {
    self->flushDeferred_ = true;
    self->driver_.deferFlush(self->shared_from_this());
  }
  return taken;
}

size_t UrlConnection::takeBody(char* data, size_t total) {
  touch();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data), total);
  if (multipart_) {
    if (!multipart_->feed(bytes)) {
      authFailure_ = UrlError{UrlErrorCode::BadServerResponse, "malformed multipart stream", request_.url};
      return 0;
    }
  } else {
    if (!responseDelivered_) headersDone();
    if (cancelled_) return 0;
    deliverData(bytes);
  }
  return cancelled_ ? 0 : total;
}

void UrlConnection::deliverResponse(const UrlResponse& r) {
  responseDelivered_ = true;
  if (cancelled_) return;
  if (!threaded_) {
    callResponse(r);
    return;
  }
  handOverData();  // the bytes of the part before
  inPart_ = r.partIndex >= 0;
  partExpected_ = inPart_ ? r.expectedContentLength : -1;
  partReceived_ = 0;
  if (partExpected_ > 0) pending_.reserve(std::min<size_t>(static_cast<size_t>(partExpected_), kHandOverPiece));
  HandOver step;
  step.kind = HandOver::Kind::Response;
  step.response = std::make_shared<const UrlResponse>(r);
  handOver(std::move(step));
}

void UrlConnection::deliverData(std::span<const uint8_t> bytes) {
  if (cancelled_ || bytes.empty()) return;
  if (!threaded_) {
    callData(bytes);
    return;
  }
  undelivered_ += bytes.size();
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  partReceived_ += bytes.size();
  // A part is handed over whole once its announced length came; without one, when the next part
  // begins or the body ends. A body that is not split goes over as it comes.
  const bool partDone = partExpected_ >= 0 && partReceived_ >= static_cast<uint64_t>(partExpected_);
  if (!inPart_ || partDone || pending_.size() >= kHandOverPiece) handOverData();
}

void UrlConnection::callResponse(const UrlResponse& r) {
  if (cancelled_) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->didReceiveResponse(*this, r);
}

void UrlConnection::callData(std::span<const uint8_t> bytes) {
  if (cancelled_ || bytes.empty()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) {
    d->didReceiveData(*this, bytes);
  } else {
    cancel();  // nobody listens any more: an endless stream would otherwise run for ever
  }
}

void UrlConnection::callDataInPlace(std::span<uint8_t> bytes) {
  if (cancelled_ || bytes.empty()) return;
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) {
    d->didReceiveDataInPlace(*this, bytes);
  } else {
    cancel();
  }
}

void UrlConnection::handOver(HandOver step) {
  outboxBytes_ += step.bytes.size();
  outbox_.push_back(std::move(step));
  if (!inRead_) flushOutbox();  // within a read: at its end
}

void UrlConnection::flushOutbox() {
  flushDeferred_ = false;
  outboxBytes_ = 0;
  if (outbox_.empty()) return;
  std::lock_guard lock(handMu_);
  if (handQueue_.empty()) {
    handQueue_.swap(outbox_);  // the emptied queue comes back as the next outbox
  } else {
    std::move(outbox_.begin(), outbox_.end(), std::back_inserter(handQueue_));
  }
  outbox_.clear();
  // One task on the main loop at a time takes everything queued by then: a wake-up of the main
  // thread per batch, not per step, however far behind it is.
  if (drainPosted_) return;
  drainPosted_ = true;
  auto self = shared_from_this();
  home_.post([self] { self->drainHandOvers(); });
}

void UrlConnection::drainHandOvers() {
  if (drainAt_ >= draining_.size()) {
    std::lock_guard lock(handMu_);
    draining_.swap(handQueue_);
    drainAt_ = 0;
    drainPosted_ = false;
  }
  if (cancelled_) return;
  lastActivity_ = home_.now();  // bytes came on the network thread
  // A batch runs for one slice of the main thread at most and the rest comes back as a task of its
  // own: when pictures come faster than the main thread takes them (a loaded machine), a batch can
  // hold seconds of work, and timers, input and other connections would wait behind it all.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::vector<uint8_t>> emptied;
  while (drainAt_ < draining_.size()) {
    if (cancelled_) return;
    HandOver& step = draining_[drainAt_++];
    runHandOver(step);
    if (step.kind == HandOver::Kind::Data) emptied.push_back(std::move(step.bytes));
    if (std::chrono::steady_clock::now() - start >= kDrainSlice) break;
  }
  const bool more = drainAt_ < draining_.size();
  std::vector<HandOver> done;
  if (!more) {
    done.swap(draining_);
    done.clear();
    drainAt_ = 0;
  }
  // The part buffers go back to the network thread, and the emptied queue with them, so that
  // neither is made again for the next batch; one lock for the whole batch.
  {
    std::lock_guard lock(handMu_);
    for (auto& v : emptied) giveSpare(std::move(v));
    if (handQueue_.empty() && handQueue_.capacity() < done.capacity()) handQueue_.swap(done);
  }
  if (more) {
    auto self = shared_from_this();
    home_.post([self] { self->drainHandOvers(); });
  }
}

void UrlConnection::runHandOver(HandOver& step) {
  switch (step.kind) {
    case HandOver::Kind::Response:
      callResponse(*step.response);
      break;
    case HandOver::Kind::Data:
      handedOver(step.bytes.size());
      // The part is the delegate's to read where it lies: no copy on the main thread.
      callDataInPlace(step.bytes);
      break;
    case HandOver::Kind::Finish:
      finished();
      break;
    case HandOver::Kind::Failure:
      fail(step.error);
      break;
  }
}

void UrlConnection::handOverData() {
  if (pending_.empty()) return;
  HandOver step;
  step.kind = HandOver::Kind::Data;
  step.bytes = std::move(pending_);
  pending_ = takeSpare();
  handOver(std::move(step));
}

std::vector<uint8_t> UrlConnection::takeSpare() {
  if (netSpares_.empty()) {
    std::lock_guard lock(handMu_);
    netSpares_.swap(spares_);
  }
  if (netSpares_.empty()) return {};
  // The buffer given back last is taken first: the one most likely still in cache.
  std::vector<uint8_t> v = std::move(netSpares_.back());
  netSpares_.pop_back();
  spareBytes_.fetch_sub(v.capacity(), std::memory_order_relaxed);
  return v;
}

void UrlConnection::giveSpare(std::vector<uint8_t> v) {
  // Main thread, under handMu_. Part buffers go back to the network thread for the next parts:
  // no allocation per picture, and no fresh pages to fault in (a large one would be mapped anew
  // each time).
  v.clear();
  const size_t held = spareBytes_.load(std::memory_order_relaxed);
  if (v.capacity() == 0 || held + v.capacity() > kSpareBytes) return;
  spareBytes_.fetch_add(v.capacity(), std::memory_order_relaxed);
  spares_.push_back(std::move(v));
}

void UrlConnection::handOverFailure(const UrlError& error) {
  handOverData();
  HandOver step;
  step.kind = HandOver::Kind::Failure;
  step.error = error;
  handOver(std::move(step));
}

void UrlConnection::handedOver(size_t bytes) {
  const size_t before = undelivered_.fetch_sub(bytes);
  // Reading resumes once half the limit is left, not at the first byte taken.
  if (before >= kMaxUndelivered / 2 && before - bytes < kMaxUndelivered / 2) {
    auto self = shared_from_this();
    driver_.loop().post([self] { self->resumeReading(); });
  }
}

void UrlConnection::resumeReading() {
  if (!paused_ || !easy_ || cancelled_) return;
  paused_ = false;
  curl_easy_pause(easy_->handle(), CURLPAUSE_CONT);  // may hand over what libcurl kept, at once
  flushOutbox();
}

void UrlConnection::completed(CURLcode result) {
  auto keep = shared_from_this();
  if (cancelled_) return;
  if (answerChallenge_ && request_.credentials) {
    // The answer is for the address that challenged, and the next attempt starts there.
    const std::string url = easy_->effectiveUrl();
    const auto parts = CurlEasy::parse(url);
    authorization_ = HttpAuth::authorization(challenge_, *request_.credentials,
                                             request_.method.empty() ? "GET" : request_.method, parts.requestUri());
    authorizedUrl_ = url;
    if (url != request_.url) attemptUrl_ = url;
    begin();
    return;
  }
  if (authFailure_ || result != CURLE_OK) {
    const UrlError e = authFailure_ ? *authFailure_ : easy_->errorFor(result);
    if (threaded_) {
      handOverFailure(e);
    } else {
      fail(e);
    }
    return;
  }
  if (multipart_) multipart_->finish();
  if (cancelled_) return;
  if (threaded_) {
    handOverData();
    HandOver step;
    step.kind = HandOver::Kind::Finish;
    handOver(std::move(step));
    return;
  }
  finished();
}

void UrlConnection::finished() {
  running_ = false;
  stopIdleTimer();
  if (auto d = delegate_.lock()) d->didFinishLoading(*this);
}

void UrlConnection::fail(UrlError error) {
  if (cancelled_) return;
  auto keep = shared_from_this();
  running_ = false;
  cancelled_ = true;  // nothing more after a failure
  stopIdleTimer();
  stopTransfer();
  if (auto d = delegate_.lock()) d->didFailWithError(*this, error);
}

void UrlConnection::touch() {
  if (!threaded_ || home_.isLoopThread()) {
    lastActivity_ = home_.now();
    return;
  }
  // Bytes arrived on the network thread: noted on the main loop's clock (which any thread may
  // read) for the idle time-out there, without waking the main thread for it.
  netActivity_.store(home_.now().time_since_epoch().count(), std::memory_order_relaxed);
}

void UrlConnection::armIdleTimer(double seconds) {
  touch();
  std::weak_ptr<UrlConnection> weak = weak_from_this();
  idleTimer_ = Timer::scheduled(
      seconds, false,
      [weak](Timer&) {
        if (auto self = weak.lock()) self->idleTimerFired();
      },
      weak);
}

void UrlConnection::idleTimerFired() {
  if (cancelled_) return;
  const double timeout = request_.timeoutSeconds > 0 ? request_.timeoutSeconds : 60.0;
  lastActivity_ = std::max(lastActivity_, RunLoop::TimePoint(RunLoop::Duration(netActivity_.load())));
  const double idle = std::chrono::duration<double>(home_.now() - lastActivity_).count();
  if (idle + 1e-6 < timeout) {
    // Bytes came since the timer was set: wait for the rest of the interval only.
    auto saved = lastActivity_;
    armIdleTimer(timeout - idle);
    lastActivity_ = saved;
    return;
  }
  fail({UrlErrorCode::TimedOut, "The request timed out.", request_.url});
}

void UrlConnection::stopIdleTimer() {
  if (idleTimer_) idleTimer_->invalidate();
  idleTimer_.reset();
}

}  // namespace platform::net
