/*
 * Runs one TCP client connection on the main run loop's context and passes its events and received
 * bytes to a weakly held delegate. An attempt goes through an optional name lookup to one connect;
 * after that a chain of reads fills a single buffer, while writes wait in a queue and leave one at
 * a time. Each asynchronous handler holds a weak pointer and the value of generation_ it started
 * with, and does nothing once that number has moved on. Failures and time-outs are only reported:
 * the owner must call disconnect() before connectToHost() accepts a new attempt. There are no
 * locks, so calls belong on the main loop too.
 */
#include "myTCPSocket.h"

#include <cassert>
#include <cinttypes>
#include <ctime>

#include <asio/connect.hpp>
#include <asio/write.hpp>

#include "myDebugPrint.h"
#include "platform/foundation/RunLoop.h"

namespace {
constexpr uint64_t kTraceBitMyTCPSocket = 0x10;
}

std::shared_ptr<myTCPSocket> myTCPSocket::initWithDelegate(std::weak_ptr<myTCPSocketDelegate> delegate) {
  return std::make_shared<myTCPSocket>(Token{}, std::move(delegate));
}

myTCPSocket::myTCPSocket(Token, std::weak_ptr<myTCPSocketDelegate> delegate) : delegate_(std::move(delegate)) {
  myDebugPrint(kTraceBitMyTCPSocket, "%p >> %s\n", static_cast<void*>(this), "initWithDelegate");
}

// disconnect() sends no event, which matters here: report() calls shared_from_this(), and that
// throws once destruction has begun.
myTCPSocket::~myTCPSocket() {
  if (clientState_ != MYSOCKET_STATE_IDLE && clientState_ != MYSOCKET_STATE_DISCONNECTING) disconnect();
}

// Requests 1, 2 and 4 are checked steps: IDLE to CONNECTING, CONNECTING to CONNECTED,
// DISCONNECTING to IDLE. From another state they assert, and with asserts compiled out they leave
// the state as it was. Requests 0, 3, 5 and 6 set their state whatever came before; 5 and 6 both
// end in FAILED.
void myTCPSocket::myStateMgr(int64_t request) {
  if (request == clientState_ || request > 6) return;
  switch (request) {
    case 0:
      clientState_ = MYSOCKET_STATE_IDLE;
      break;
    case 1:
      assert(clientState_ == MYSOCKET_STATE_IDLE && "clientState == MYSOCKET_STATE_IDLE");
      if (clientState_ == MYSOCKET_STATE_IDLE) clientState_ = MYSOCKET_STATE_CONNECTING;
      break;
    case 2:
      assert(clientState_ == MYSOCKET_STATE_CONNECTING && "clientState == MYSOCKET_STATE_CONNECTING");
      if (clientState_ == MYSOCKET_STATE_CONNECTING) clientState_ = MYSOCKET_STATE_CONNECTED;
      break;
    case 3:
      clientState_ = MYSOCKET_STATE_DISCONNECTING;
      break;
    case 4:
      assert(clientState_ == MYSOCKET_STATE_DISCONNECTING && "clientState == MYSOCKET_STATE_DISCONNECTING");
      if (clientState_ == MYSOCKET_STATE_DISCONNECTING) clientState_ = MYSOCKET_STATE_IDLE;
      break;
    case 5:
    case 6:
      clientState_ = MYSOCKET_STATE_FAILED;
      break;
    default:
      break;
  }
}

// Returns -1 for bad arguments, -2 when not idle, and 0 once an attempt has begun; the outcome
// comes as an event. For an address literal whose socket cannot be opened, that event arrives
// before this call returns.
int64_t myTCPSocket::connectToHost(std::string_view host, int64_t port, double timeout) {
  myDebugPrint(kTraceBitMyTCPSocket, "%p >> %s host=%.*s, port=%" PRId64 ", timeout=%.1f, time=%ld\n", static_cast<void*>(this),
               "connectToHost", static_cast<int>(host.size()), host.data(), port, timeout,
               static_cast<long>(std::time(nullptr)));
  // Written as !(timeout > 0) so that NaN is refused along with zero and negative values.
  if (host.empty() || port <= 0 || port >= 65536 || !(timeout > 0)) return -1;
  if (clientState_ != MYSOCKET_STATE_IDLE) {
    myDebugPrint(2, "%p ## Warning: Connection is not idle!\n", static_cast<void*>(this));
    return -2;
  }
  auto& io = platform::RunLoop::main().context();
  ++generation_;
  streamOver_ = false;
  connectTimeout_ = timeout;
  myStateMgr(1);

  std::weak_ptr<myTCPSocket> weak = weak_from_this();
  const uint64_t gen = generation_;
  // One timer covers the lookup and the connect together, so a slow lookup leaves less time for
  // connecting.
  connectTimer_ = platform::Timer::scheduled(
      timeout, false,
      [weak, gen](platform::Timer&) {
        auto self = weak.lock();
        if (!self || self->generation_ != gen || self->clientState_ != MYSOCKET_STATE_CONNECTING) return;
        myDebugPrint(1, "%p !! Error: connect timed out\n", static_cast<void*>(self.get()));
        // Must come before the close: closing completes the pending connect with an error, and its
        // handler would otherwise report CONNECT_FAILED on top of the time-out.
        ++self->generation_;  // the attempt in flight must not complete any more
        std::error_code ec;
        if (self->socket_) self->socket_->close(ec);
        if (self->resolver_) self->resolver_->cancel();
        self->report(MYSOCKET_EVENT_CONNECT_TIMEOUT);
      },
      weak);

  std::error_code ec;
  const asio::ip::address literal = asio::ip::make_address(std::string(host), ec);
  if (!ec) {
    startConnect({literal, static_cast<unsigned short>(port)});
    return 0;
  }
  // A host name: looked up off the main thread; of the answers the last IPv4 and the last IPv6
  // address are kept, and IPv6 is preferred.
  resolver_.emplace(io);
  // "http" merely fills the service argument; the endpoints are rebuilt below with the caller's
  // port. A failed lookup leaves the list empty, which resolved() reports as CONNECT_FAILED.
  resolver_->async_resolve(
      std::string(host), "http",
      [weak, gen, port](const std::error_code& rec, asio::ip::tcp::resolver::results_type results) {
        auto self = weak.lock();
        if (!self || self->generation_ != gen) return;
        std::vector<asio::ip::tcp::endpoint> eps;
        if (!rec)
          for (const auto& r : results) eps.emplace_back(r.endpoint().address(), static_cast<unsigned short>(port));
        self->resolved(eps);
      });
  return 0;
}

void myTCPSocket::resolved(const std::vector<asio::ip::tcp::endpoint>& endpoints) {
  std::optional<asio::ip::tcp::endpoint> v4, v6;
  // Later answers overwrite earlier ones of the same family: for IPv4 A, IPv6 B, IPv4 C this keeps
  // C and B, and B is tried. If B fails, C is not tried.
  for (const auto& e : endpoints) (e.address().is_v6() ? v6 : v4) = e;
  if (!v4 && !v6) {
    myDebugPrint(1, "%p !! can't find host ipv4/ipv6\n", static_cast<void*>(this));
    // The state is still CONNECTING, so a timer left running would later add a time-out event to
    // this failure.
    stopTimer(connectTimer_);
    report(MYSOCKET_EVENT_CONNECT_FAILED);
    return;
  }
  startConnect(v6 ? *v6 : *v4);
}

void myTCPSocket::startConnect(const asio::ip::tcp::endpoint& endpoint) {
  auto& io = platform::RunLoop::main().context();
  socket_.emplace(io);
  std::error_code ec;
  socket_->open(endpoint.protocol(), ec);
  if (ec) {
    myDebugPrint(1, "%p !! Error: CFSocketCreate() failed!\n", static_cast<void*>(this));
    stopTimer(connectTimer_);
    report(MYSOCKET_EVENT_CONNECT_FAILED);
    return;
  }
  std::weak_ptr<myTCPSocket> weak = weak_from_this();
  const uint64_t gen = generation_;
  socket_->async_connect(endpoint, [weak, gen](const std::error_code& cec) {
    auto self = weak.lock();
    if (!self || self->generation_ != gen) return;
    self->stopTimer(self->connectTimer_);
    if (cec) {
      myDebugPrint(1, "%p !! Error: CFSocketConnectToAddress() failed, err=%ld\n", static_cast<void*>(self.get()),
                   static_cast<long>(cec.value()));
      self->report(MYSOCKET_EVENT_CONNECT_FAILED);
      return;
    }
    std::error_code nd;
    // Sends small writes at once instead of holding them back to be merged; a failure to set the
    // option is ignored.
    self->socket_->set_option(asio::ip::tcp::no_delay(true), nd);
    self->myStateMgr(2);
    if (!self->readBuffer_) self->readBuffer_ = myBuffer::initWithCapacity(myBuffer::kTCPCapacity);
    // Both time-outs start out as the connect time-out, so a setReadTimeout() made before this
    // point is overwritten.
    self->readTimeout_ = self->connectTimeout_;
    self->writeTimeout_ = self->connectTimeout_;
    // The read handler cannot run inside this call, so CONNECTED still reaches the owner before
    // any data. The report comes last because the owner may disconnect in it.
    self->startRead();
    self->report(MYSOCKET_EVENT_CONNECTED);
  });
}

// Keeps one read in flight. reading_ also keeps pack() away from the buffer while the socket holds
// a raw pointer into it.
void myTCPSocket::startRead() {
  if (reading_ || streamOver_ || !socket_ || !readBuffer_) return;
  if (clientState_ == MYSOCKET_STATE_IDLE || clientState_ == MYSOCKET_STATE_DISCONNECTING) return;
  readBuffer_->pack();
  if (readBuffer_->spaceLeft() == 0) {
    // The owner left the buffer full: delivering it again would spin for ever without progress.
    myDebugPrint(1, "%p !! Error: read buffer full, owner consumes nothing\n", static_cast<void*>(this));
    fail(MYSOCKET_EVENT_ERROR);
    return;
  }
  reading_ = true;
  std::weak_ptr<myTCPSocket> weak = weak_from_this();
  const uint64_t gen = generation_;
  // The handler shares ownership of the buffer, so the memory outlives disconnect(), even one
  // called by the owner while it reads the data.
  auto buffer = readBuffer_;
  socket_->async_read_some(
      asio::buffer(buffer->getBytesPtrAtWriteIndex(), static_cast<size_t>(buffer->spaceLeft())),
      [weak, gen, buffer](const std::error_code& ec, size_t n) {
        auto self = weak.lock();
        if (!self || self->generation_ != gen) return;
        self->reading_ = false;
        if (self->clientState_ == MYSOCKET_STATE_IDLE || self->clientState_ == MYSOCKET_STATE_DISCONNECTING) return;
        if (ec == asio::error::eof) {
          self->fail(MYSOCKET_EVENT_END);
          return;
        }
        if (ec) {
          // An aborted read comes from a cancel or close on this side, not from the peer, so it is
          // no error to report.
          if (ec != asio::error::operation_aborted) self->fail(MYSOCKET_EVENT_ERROR);
          return;
        }
        self->armReadTimer();
        buffer->setWriteIndex(buffer->writeIndex() + n);
        if (auto d = self->delegate_.lock()) d->onSocket(*self, *buffer);
        // The owner may have disconnected, or even reconnected, during the delivery; a changed
        // generation means this read chain is over.
        if (self->generation_ == gen) self->startRead();
      });
}

// Called for each read that brings data, so the timer measures silence since the last bytes and
// does not run before the first ones.
void myTCPSocket::armReadTimer() {
  stopTimer(readTimer_);
  if (readTimeout_ <= 0) return;
  std::weak_ptr<myTCPSocket> weak = weak_from_this();
  const uint64_t gen = generation_;
  readTimer_ = platform::Timer::scheduled(
      readTimeout_, false,
      [weak, gen](platform::Timer&) {
        auto self = weak.lock();
        if (!self || self->generation_ != gen) return;
        myDebugPrint(4, "%p !! Notice: readStream %p timeout, will disconnect socket...\n",
                     static_cast<void*>(self.get()), static_cast<void*>(self.get()));
        // Marks the connection FAILED but leaves the socket open and streamOver_ false: reads go
        // on and dataWrite() still accepts data until the owner disconnects.
        self->myStateMgr(6);
        self->report(MYSOCKET_EVENT_READ_TIMEOUT);
      },
      weak);
}

// Zero stops the running timer at once; another value takes effect when the next data arrives.
void myTCPSocket::setReadTimeout(double seconds) {
  readTimeout_ = seconds;
  if (seconds == 0) stopTimer(readTimer_);
}

// Copies the bytes into the queue and returns their count, which means accepted, not sent. FAILED
// is allowed because a time-out alone does not end the stream; streamOver_ does.
int64_t myTCPSocket::dataWrite(const myBuffer* buffer) {
  if (!buffer || buffer->length() == 0 || !socket_ || !socket_->is_open() ||
      (clientState_ != MYSOCKET_STATE_CONNECTED && clientState_ != MYSOCKET_STATE_FAILED) || streamOver_)
    return -1;
  const size_t n = static_cast<size_t>(buffer->length());
  // Refuses the whole buffer rather than queueing a part of it, so the caller never has to work
  // out a remainder.
  if (pendingBytes_ + n > kMaxPendingWrite) {
    myDebugPrint(1, "%p !! Error: CFWriteStreamWrite Error!!!\n", static_cast<void*>(this));
    return -1;
  }
  writeQueue_.push_back(std::make_shared<std::vector<uint8_t>>(buffer->data(), buffer->data() + n));
  pendingBytes_ += n;
  // Each call restarts the timer, and it stops when the queue runs empty; a finished chunk does
  // not extend it. With a time-out of 10 s and writes at 0 s and 6 s, it fires at 16 s if data is
  // still queued.
  stopTimer(writeTimer_);
  if (writeTimeout_ != 0) {
    std::weak_ptr<myTCPSocket> weak = weak_from_this();
    const uint64_t gen = generation_;
    writeTimer_ = platform::Timer::scheduled(
        writeTimeout_, false,
        [weak, gen](platform::Timer&) {
          auto self = weak.lock();
          if (!self || self->generation_ != gen) return;
          myDebugPrint(4, "%p !! Notice: writeStream %p timeout, will disconnect socket...\n",
                       static_cast<void*>(self.get()), static_cast<void*>(self.get()));
          self->myStateMgr(6);
          self->report(MYSOCKET_EVENT_WRITE_TIMEOUT);
        },
        weak);
  }
  startWrite();
  return static_cast<int64_t>(n);
}

void myTCPSocket::startWrite() {
  // Two overlapping async_write calls on one socket could mix their bytes, so the next chunk waits
  // for the handler of this one.
  if (writing_ || writeQueue_.empty() || !socket_) return;
  writing_ = true;
  auto chunk = writeQueue_.front();
  std::weak_ptr<myTCPSocket> weak = weak_from_this();
  const uint64_t gen = generation_;
  asio::async_write(*socket_, asio::buffer(*chunk), [weak, gen, chunk](const std::error_code& ec, size_t) {
    auto self = weak.lock();
    if (!self || self->generation_ != gen) return;
    self->writing_ = false;
    if (ec) {
      if (ec == asio::error::operation_aborted) return;
      myDebugPrint(1, "%p !! Error: CFWriteStreamWrite Error!!!\n", static_cast<void*>(self.get()));
      // Part of the failed chunk may already be sent, so the chunks behind it could not follow in
      // order and are dropped.
      self->writeQueue_.clear();
      self->pendingBytes_ = 0;
      self->stopTimer(self->writeTimer_);
      self->fail(MYSOCKET_EVENT_ERROR);
      return;
    }
    // A chunk counts as pending until it is fully written: with 100 and 50 bytes queued, 150 drops
    // to 50 here.
    self->pendingBytes_ -= chunk->size();
    self->writeQueue_.pop_front();
    if (self->writeQueue_.empty()) {
      self->stopTimer(self->writeTimer_);
    } else {
      self->startWrite();
    }
  });
}

// Ends the stream for END and ERROR: streamOver_ then blocks further reads and writes until
// disconnect() clears it.
void myTCPSocket::fail(int64_t event) {
  if (event == MYSOCKET_EVENT_END || event == MYSOCKET_EVENT_ERROR) streamOver_ = true;
  stopTimer(readTimer_);
  myStateMgr(5);
  report(event);
}

void myTCPSocket::report(int64_t event) {
  // The owner may drop its last reference during the call; this keeps the object alive until the
  // call returns.
  auto keep = shared_from_this();
  myDebugPrint(kTraceBitMyTCPSocket, "%p <> %s event=%" PRId64 ", state=%" PRId64 "\n", static_cast<void*>(this), "onSocket",
               event, clientState_);
  if (auto d = delegate_.lock()) d->onSocket(*this, event);
}

void myTCPSocket::stopTimer(std::shared_ptr<platform::Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

// Works from CONNECTING, CONNECTED and FAILED, and does nothing when repeated. Unread input and
// unsent output are discarded, and no event is sent.
void myTCPSocket::disconnect() {
  if (clientState_ == MYSOCKET_STATE_IDLE || clientState_ == MYSOCKET_STATE_DISCONNECTING) return;
  myDebugPrint(kTraceBitMyTCPSocket, "%p >> %s\n", static_cast<void*>(this), "disconnect");
  myStateMgr(3);
  // Raised before the cancel and close below, so the handlers they complete find an old number and
  // return.
  ++generation_;
  std::error_code ec;
  if (resolver_) resolver_->cancel();
  resolver_.reset();
  if (socket_) {
    socket_->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_->close(ec);
  }
  socket_.reset();
  readBuffer_.reset();
  stopTimer(readTimer_);
  stopTimer(writeTimer_);
  stopTimer(connectTimer_);
  writeQueue_.clear();
  pendingBytes_ = 0;
  // Reset by hand, because the outdated handlers return before clearing these flags and the next
  // connection could then neither read nor write.
  reading_ = writing_ = false;
  streamOver_ = false;
  myStateMgr(4);
}
