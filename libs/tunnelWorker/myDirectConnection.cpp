/*
 * Tests whether a device answers on an address and port by fetching one page per service and
 * judging the reply. A started test is a record in records_, found again by its connection when
 * the callbacks deliver status, body and end. They finish in report, which takes the record out of
 * the list before telling the delegate, so a later callback for the same connection finds nothing
 * and no second result is sent. The list has no lock, so calls and callbacks belong on one thread.
 */
#include "myDirectConnection.h"

#include <algorithm>
#include <cctype>

#include "myDebugPrint.h"

namespace {
constexpr uint64_t kTraceBit = 0x100;
constexpr uint64_t kLevelError = 1;
constexpr uint64_t kLevelWarning = 2;
// An information page is a few hundred bytes; anything far larger is not a device's answer.
constexpr size_t kMaxBody = 256 * 1024;

using platform::net::UrlConnection;
using platform::net::UrlError;

// The lambda takes unsigned char because std::toupper is undefined for negative values, which
// plain char can hold.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Empty pieces are kept, so "a\r\n" gives "a" and "" and the result has at least one element. The
// separator must not be empty, or from would never advance.
std::vector<std::string> split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(sep, from);
    if (at == std::string::npos) {
      out.push_back(text.substr(from));
      return out;
    }
    out.push_back(text.substr(from, at - from));
    from = at + sep.size();
  }
}

// Bits 4, 8, 16 and 32 are left out: for them a body without CRLF gives no lines, and evaluate
// goes straight to the signature checks.
bool scansNewlineBodies(int64_t servc) {
  return servc == 1 || servc == 2 || servc == 64 || servc == 128 || servc == 256;
}
}  // namespace

direConnMappingData::~direConnMappingData() {
  if (urlSession) {
    myDebugPrint(kTraceBit, "%p <> %s Destroy Direct Connection = %p No = %s\n", static_cast<void*>(this), "dealloc",
                 static_cast<void*>(urlSession.get()), tessaraNo.c_str());
    urlSession->cancel();
  }
}

std::shared_ptr<myDirectConnection> myDirectConnection::initWithDelegate(
    std::weak_ptr<myDirectConnectionDelegate> delegate) {
  // Objects must be made through make_shared, because weak_from_this and shared_from_this are used
  // later.
  return std::make_shared<myDirectConnection>(Token{}, std::move(delegate));
}

myDirectConnection::~myDirectConnection() = default;

std::string myDirectConnection::testURL(int64_t servcType, const std::string& ip, uint64_t port) {
  const std::string hostPort = ip + ":" + std::to_string(port);
  switch (servcType) {
    case kHttp:
    case kLiveView:
    case kPlayBack:
    case kSLiveViewHttp:
    case kShareCheck:
      return "http://" + hostPort + "/common/info.cgi";
    case kHttps:
    case kSLiveViewHttps:
      return "https://" + hostPort + "/common/info.cgi";
    case kShareHttp:
      return "http://" + hostPort + "/kws/api/Login";
    case kShareHttps:
      return "https://" + hostPort + "/kws/api/Login";
    default:
      return {};
  }
}

bool myDirectConnection::evaluate(const std::string& body, const std::string& expectedMac, int64_t servcType) {
  std::vector<std::string> lines;
  // One CRLF anywhere decides the separator for the whole body; bare newlines then stay inside the
  // lines.
  if (body.find("\r\n") != std::string::npos) {
    lines = split(body, "\r\n");
  } else if (scansNewlineBodies(servcType)) {
    lines = split(body, "\n");
  }
  std::string mac;
  bool macFound = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    myDebugPrint(kTraceBit, "%p\t[deviceInfo:%d] = %s\n", static_cast<const void*>(&body), static_cast<int>(i),
                 line.c_str());
    // "MACADDR=" has 8 characters and a MAC address with colons 17, hence exactly 25. The line
    // macaddr=00:11:22:33:44:55 gives 001122334455, so the expected address must be written
    // without colons. If several lines match, the last one counts.
    if (line.size() == 25 && upper(line).find("MACADDR=") != std::string::npos) {
      mac = line.substr(8, 17);
      mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
      macFound = true;
    }
  }
  // An empty expected address never matches, so a page that shows a MAC address is refused when
  // ours is unknown, and the signature checks below are not reached.
  if (macFound) {
    // A device that shows its identity must show ours, whatever else its page says: a listener with
    // another MAC address would otherwise be handed the device's password.
    if (!expectedMac.empty() && upper(mac) == upper(expectedMac)) return true;
    myDebugPrint(kLevelWarning, "%p ## Error: Device MAC address (%s) not match (%s) !!\n",
                 static_cast<const void*>(&body), mac.c_str(), expectedMac.c_str());
    return false;
  }
  // Recorder ports and the share service's login page show no MAC address: their signature is all
  // there is to go by.
  if ((servcType == kLiveView || servcType == kPlayBack) &&
      (body.find("NUSP") != std::string::npos || body.find("NUPP") != std::string::npos))
    return true;
  if ((servcType == kShareHttp || servcType == kShareHttps) && body.find("status") != std::string::npos) return true;
  myDebugPrint(kLevelWarning, "%p ## Error: Device MAC address (%s) not match (%s) !!\n",
               static_cast<const void*>(&body), "", expectedMac.c_str());
  return false;
}

int myDirectConnection::testDirectConn(const std::string& tessaraNo, const std::string& MAC, int64_t connType,
                                       const std::string& IP, uint64_t Port, int64_t servcType) {
  // A return of 0 says only that the request was started; the outcome comes later through the
  // delegate.
  const std::string url = testURL(servcType, IP, Port);
  if (url.empty()) return -1;
  auto record = std::make_unique<direConnMappingData>();
  record->tessaraNo = tessaraNo;
  record->mac = MAC;
  record->servcType = servcType;
  record->connType = connType;
  platform::net::UrlRequest request;
  request.url = url;
  request.method = "GET";
  request.timeoutSeconds = connType == 1 ? 10.0 : 15.0;
  // The answer has to come from the tested address itself; a redirect status is not 200 and counts
  // as a failure.
  request.followRedirects = false;
  request.headers.add("Cache-Control", "no-cache");
  request.headers.add("Pragma", "no-cache");
  // A device's certificate is its own: the first one seen for an address is remembered and a
  // different one later is refused (the camera controller keeps the same memory).
  request.tls = platform::net::TlsPolicy::device();
  // The record lives on the heap, so raw stays valid when the unique_ptr moves into the list.
  // Until urlSession is stored, find cannot match a callback to this record.
  auto* raw = record.get();
  records_.push_back(std::move(record));
  raw->urlSession = UrlConnection::start(request, weak_from_this());
  return 0;
}

void myDirectConnection::disDirectConn(const std::string& tessaraNo) {
  // The records are only collected in the loop and destroyed on return, so their requests are
  // cancelled when no iterator into records_ is in use any more.
  std::vector<std::unique_ptr<direConnMappingData>> doomed;
  for (auto it = records_.begin(); it != records_.end();) {
    if ((*it)->tessaraNo == tessaraNo) {
      doomed.push_back(std::move(*it));
      it = records_.erase(it);
    } else {
      ++it;
    }
  }
}

// Matches by the connection's address. A miss is normal for a connection already reported or
// dropped, so callers must test for end() and leave.
std::vector<std::unique_ptr<direConnMappingData>>::iterator myDirectConnection::find(const UrlConnection& conn) {
  for (auto it = records_.begin(); it != records_.end(); ++it)
    if ((*it)->urlSession.get() == &conn) return it;
  myDebugPrint(kLevelError, "Where the conn=%p come from??\n", static_cast<const void*>(&conn));
  return records_.end();
}

// Each response starts with an empty body, and a negative status is stored as 0, which fails the
// later test for 200.
void myDirectConnection::didReceiveResponse(UrlConnection& conn, const platform::net::UrlResponse& response) {
  auto it = find(conn);
  if (it == records_.end()) return;
  (*it)->receiveData.clear();
  (*it)->responseCode = static_cast<uint64_t>(std::max(0L, response.statusCode));
  myDebugPrint(kTraceBit, "%p <> %s conn=%p status=%ld\n", static_cast<void*>(this), "didReceiveResponse",
               static_cast<void*>(&conn), response.statusCode);
  // A device that asks for a password is not tested further: no account is ever offered here.
  if (response.statusCode == 401) report(conn, false);
}

void myDirectConnection::didReceiveData(UrlConnection& conn, std::span<const uint8_t> bytes) {
  auto it = find(conn);
  if (it == records_.end()) return;
  auto& body = (*it)->receiveData;
  // Checked before appending, so the stored body never exceeds kMaxBody. The reference body points
  // into the record that report destroys, so nothing may follow the call but the return.
  if (body.size() + bytes.size() > kMaxBody) {
    report(conn, false);
    return;
  }
  body.insert(body.end(), bytes.begin(), bytes.end());
}

void myDirectConnection::didFinishLoading(UrlConnection& conn) {
  auto it = find(conn);
  if (it == records_.end()) return;
  const auto& r = **it;
  if (r.responseCode != 200 || r.receiveData.empty()) {
    myDebugPrint(kTraceBit, "Conn=%p (no=%s , type=%ld) don't have any response!\n", static_cast<void*>(&conn),
                 r.tessaraNo.c_str(), static_cast<long>(r.servcType));
    report(conn, false);
    return;
  }
  const std::string body(r.receiveData.begin(), r.receiveData.end());
  // The verdict is computed before report is entered, while r still refers to a living record.
  report(conn, evaluate(body, r.mac, r.servcType));
}

// A timeout differs from other errors only in the log; the delegate gets the same negative result.
void myDirectConnection::didFailWithError(UrlConnection& conn, const UrlError& error) {
  if (error.code == platform::net::UrlErrorCode::TimedOut)
    myDebugPrint(kLevelWarning, "Connection(%p) testing timeout\n", static_cast<void*>(&conn));
  else
    myDebugPrint(kLevelWarning, "Connection(%p) testing went on error(%d)\n", static_cast<void*>(&conn),
                 static_cast<int>(error.code));
  report(conn, false);
}

// Ends a test. The record leaves the list before the delegate is called, so the delegate may start
// or drop tests without upsetting an iterator here. The local record keeps the strings passed to
// it alive, and its destructor cancels the request on return. keep is declared first and so
// released last, in case the delegate gives up its reference to this object.
void myDirectConnection::report(UrlConnection& conn, bool available) {
  auto it = find(conn);
  if (it == records_.end()) return;
  auto keep = shared_from_this();
  std::unique_ptr<direConnMappingData> record = std::move(*it);
  records_.erase(it);
  if (auto d = delegate_.lock())
    d->onDirectConnResult(*this, record->tessaraNo, record->connType, available, record->servcType);
}
