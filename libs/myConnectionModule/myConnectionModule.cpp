/*
 * Runs HTTP connections in a fixed set of slots and passes their events and bodies to one weakly
 * held delegate. open takes a free slot, configures a connection and starts it; the connection
 * then calls back through the two onHTTPConnection methods. These report to the delegate and give
 * the slot back when the request is over. Callbacks can re-enter the module or drop the last
 * reference to it, so methods that call out hold shared pointers and slots are emptied before
 * their connection is closed.
 */
#include "myConnectionModule.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "myDebug.h"
#include "myDebugPrint.h"

namespace {
constexpr uint64_t kTraceBit = 0x1000;
}

std::shared_ptr<myConnectionModule> myConnectionModule::initWithDelegate(
    std::weak_ptr<myConnectionModuleDelegate> delegate) {
  return std::make_shared<myConnectionModule>(Token{}, std::move(delegate));
}

myConnectionModule::myConnectionModule(Token, std::weak_ptr<myConnectionModuleDelegate> delegate)
    : delegate_(std::move(delegate)) {
  myDebugPrint(kTraceBit, "%p >> %s\n", static_cast<void*>(this), "initWithDelegate");
}

myConnectionModule::~myConnectionModule() {
  // Repeats the work of disconnect() because that method calls shared_from_this, which throws once
  // the last shared pointer is gone.
  for (auto& slot : slots_) {
    if (slot) slot->disconnect();
    slot.reset();
  }
}

void myConnectionModule::connectWithURL(const std::optional<std::string>& url, double timeout,
                                        const std::string& account, const std::string& password, uint64_t bufferSize,
                                        int64_t streamType, std::string_view httpMethod,
                                        const std::optional<std::vector<uint8_t>>& httpBody) {
  open(url, timeout, account, password, bufferSize, streamType, httpMethod, httpBody, std::nullopt);
}

void myConnectionModule::connectWithURL(const std::optional<std::string>& url, double timeout,
                                        const std::string& account, const std::string& password, uint64_t bufferSize,
                                        int64_t streamType, std::string_view httpMethod,
                                        const std::optional<std::vector<uint8_t>>& httpBody,
                                        const std::optional<std::string>& httpURL) {
  // The fallback belongs to this request only: kept on the module it would send later requests,
  // for other devices, to this device's address.
  open(url, timeout, account, password, bufferSize, streamType, httpMethod, httpBody, httpURL);
}

// Failures found before a connection exists, a missing URL or no free slot, are reported from
// inside this call, so the delegate may be called before connectWithURL returns.
void myConnectionModule::open(const std::optional<std::string>& url, double timeout, const std::string& account,
                              const std::string& password, uint64_t bufferSize, int64_t streamType,
                              std::string_view httpMethod, const std::optional<std::vector<uint8_t>>& httpBody,
                              const std::optional<std::string>& httpURL) {
  auto keep = shared_from_this();
  if (!url || url->empty()) {
    report(std::string(), myHTTPconnection::kEventFailed, 0);
    return;
  }
  myDebugPrint(kTraceBit, "%p\tDevice URI=%s\n", static_cast<void*>(this), url->c_str());
  std::string lowered(httpMethod);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only "get", in any letter case, selects GET; every other method text, "PUT" included, goes out
  // as POST.
  const int64_t method = lowered == "get" ? myHTTPconnection::kMethodGet : myHTTPconnection::kMethodPost;

  // An empty slot is a null pointer. Requests are not queued: when all slots are taken the new one
  // fails and the running ones are left alone.
  auto free = std::find(slots_.begin(), slots_.end(), nullptr);
  if (free == slots_.end()) {
    myDebugPrint(4, "%p !! Notice: MAX HTTP connection reach", static_cast<void*>(this));
    report(*url, myHTTPconnection::kEventFailed, 0);
    return;
  }
  const int index = static_cast<int>(free - slots_.begin());
  // The connection gets a weak reference back, so the slot's ownership of it does not form a cycle
  // that would keep the module alive.
  auto conn = myHTTPconnection::initWithDelegate(weak_from_this());
  conn->set_url(*url);
  conn->setTlsPolicy(tls_);
  *free = conn;

  if (isSetupLoggingActivate_) {
    // The password is never written; the setup log masks other secrets in the URL and body.
    const std::string body = httpBody ? std::string(httpBody->begin(), httpBody->end()) : std::string("(null)");
    char head[128];
    // A 64-bit number takes at most 20 characters, so the text fits well within 128 bytes.
    std::snprintf(head, sizeof head, " method=%" PRId64 " data=", method);
    std::string line = "url=" + *url + head + body + " account=" + account +
                       " pwd=XXX bufferSize=" + std::to_string(bufferSize) +
                       " streamType=" + std::to_string(streamType);
    myDebug::logMessage(line, myDebug::kLogTypeCommand);
  }

  // The slot is filled before the start, so a callback that comes during connectWithURL already
  // finds the connection there and can free it. The local conn keeps the object valid for the
  // trace below even then.
  if (httpURL && !httpURL->empty()) {
    conn->connectWithURL(*url, method, httpBody, timeout, account, password, bufferSize, streamType, false, httpURL);
  } else {
    conn->connectWithURL(*url, method, httpBody, timeout, account, password, bufferSize, streamType, false);
  }
  myDebugPrint(kTraceBit, "%p Create Local connection[%d] = %p, Connecting to: %s\n", static_cast<void*>(this), index,
               static_cast<void*>(conn.get()), url->c_str());
}

// Locks the delegate for the length of the call; if it no longer exists the event is dropped.
void myConnectionModule::report(const std::string& url, int64_t event, int64_t responseCode) {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->onDeviceConnection(*this, url, event, responseCode);
}

// Searches by address and does nothing for a connection that is in no slot, so a second release of
// the same connection is harmless.
void myConnectionModule::free(const myHTTPconnection* connection) {
  for (auto& slot : slots_) {
    if (slot.get() == connection) {
      auto doomed = std::move(slot);  // released after the slot is empty
      slot.reset();
      doomed->disconnect();
      return;
    }
  }
}

void myConnectionModule::disconnect() {
  auto keep = shared_from_this();
  for (auto& slot : slots_) {
    // Each slot is emptied before its connection closes, so a callback during the close finds it
    // free. The delegate is not told from here.
    auto doomed = std::move(slot);
    slot.reset();
    if (doomed) doomed->disconnect();
  }
}

void myConnectionModule::disconnectCurrentConnection(const myHTTPconnection* connection) {
  free(connection);
}

size_t myConnectionModule::openConnections() const {
  return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s != nullptr; }));
}

// Forwards a state change. hold keeps the connection valid to the end even when the delegate
// disconnects it during the report.
void myConnectionModule::onHTTPConnection(myHTTPconnection& conn, int64_t event) {
  auto keep = shared_from_this();
  auto hold = conn.shared_from_this();
  myDebugPrint(kTraceBit, "%p <> %s conn=%p, event=%" PRId64 "\n", static_cast<void*>(this), "onHTTPConnection",
               static_cast<void*>(&conn), event);
  const std::string url = conn._url();
  // The flag is true only while report runs, and only for an OK event whose part index is 0 or
  // lower; later parts of a multipart stream leave it false.
  eventStartsResponse_ = event == myHTTPconnection::kEventOK && conn.partIndex() <= 0;
  report(url, event, conn.responseCode());
  eventStartsResponse_ = false;
  // A negative event ends the connection. The slot is released after the report, so a request made
  // from inside that callback still finds it occupied.
  if (event < 0) free(&conn);
}

// Delivers a body according to status, stream type and the interfaces the delegate implements. A
// stream goes to the buffer delegate as the buffer itself, so that delegate does the consuming and
// the connection stays open.
void myConnectionModule::onHTTPConnection(myHTTPconnection& conn, myBuffer& data) {
  auto keep = shared_from_this();
  auto hold = conn.shared_from_this();
  myDebugPrint(kTraceBit, "%p <> %s conn=%p, data=%p, length=%u, responseCode=%d\n", static_cast<void*>(this),
               "onHTTPConnection", static_cast<void*>(&conn), static_cast<void*>(data.data()),
               static_cast<unsigned>(data.length()), static_cast<int>(conn.responseCode()));
  // Holding the owner keeps the interface pointers below valid during the calls. If the delegate
  // is gone, both casts give null and the body has no taker.
  auto owner = delegate_.lock();
  if (conn.responseCode() == 200) {
    if (conn.bStream() >= myHTTPconnection::kStreamMJPEG) {
      if (auto* streams = dynamic_cast<myConnectionModuleBufferDelegate*>(owner.get())) {
        streams->onDeviceConnection(*this, data);
        return;
      }
    }
    // Also reached by a stream whose delegate lacks the buffer interface. The span points into the
    // buffer, which is reset straight afterwards, so the delegate must copy what it wants to keep.
    if (auto* bodies = dynamic_cast<myConnectionModuleDataDelegate*>(owner.get())) {
      bodies->onDeviceConnection(*this, data.unread());
      data.reset();
      free(&conn);
      return;
    }
    // Nobody takes the body: a single request is over all the same, and must not hold its slot.
    if (conn.bStream() == myHTTPconnection::kStreamSingle) free(&conn);
    return;
  }
  myDebugPrint(4, "%p !! Notice: Connection state error(%d), discard body\n", static_cast<void*>(this),
               static_cast<int>(conn.responseCode()));
  // Marks everything as read, so the error body is not taken for the start of later data.
  data.setReadIndex(data.writeIndex());
  // Status 499 stops at discarding: nothing is reported and the slot stays taken. Any other
  // status, such as 404, is reported as a failure with its code and then releases the slot.
  if (conn.responseCode() != 499) {
    report(conn._url(), myHTTPconnection::kEventFailed, conn.responseCode());
    free(&conn);
  }
}
