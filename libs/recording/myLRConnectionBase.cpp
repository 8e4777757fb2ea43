/*
 * Sending logs the request, stores the two callbacks, attaches the account and starts a connection
 * that gets only a weak reference back. Status and body then gather in members as the delegate
 * methods are called, until one of the two ending methods runs. Both endings move the callback
 * out, clear the shared state through finish() and only then report, so a callback finds the
 * runner idle. The account has to be set before sending, because it is copied into the request
 * there.
 */
#include "myLRConnectionBase.h"

#include <strings.h>

#include "LRAnswerReader.h"
#include "LRLog.h"

using platform::net::UrlError;
namespace UrlErrorCode = platform::net::UrlErrorCode;
using platform::net::UrlRequest;

std::shared_ptr<myLRConnectionBase> myLRConnectionBase::init() {
  return std::shared_ptr<myLRConnectionBase>(new myLRConnectionBase());
}

void myLRConnectionBase::setDeviceAccount(const std::string& account, const std::string& password) {
  deviceAccount_ = account;
  devicePassword_ = password;
}

void myLRConnectionBase::sendSyncRequestWithRequest(UrlRequest request, SuccessCallback complete, FailCallback fail) {
  logRequest(request);
  cbSuccess_ = std::move(complete);
  cbFail_ = std::move(fail);
  receivedData_.clear();
  if (!deviceAccount_.empty() || !devicePassword_.empty())
    request.credentials = platform::net::Credentials{deviceAccount_, devicePassword_};
  // A redirect would carry the challenge answer to a host the request never named.
  request.followRedirects = false;
  // The runner owns itself from here, a deliberate cycle that finish() or cancel() breaks. It is
  // set before the start because the connection gets only a weak reference.
  self_ = shared_from_this();
  connection_ = platform::net::UrlConnection::start(std::move(request), weak_from_this());
}

void myLRConnectionBase::cancel() {
  if (connection_) connection_->cancel();
  connection_.reset();
  cbSuccess_ = nullptr;
  cbFail_ = nullptr;
  // This may drop the last reference, so no member may be touched after it.
  self_.reset();
}

void myLRConnectionBase::didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse& r) {
  response_ = r;
  httpStatusCode_ = r.statusCode;
}

void myLRConnectionBase::didReceiveData(platform::net::UrlConnection& c, std::span<const uint8_t> bytes) {
  // The limit is checked before the bytes are stored, and a body of exactly the limit passes: with
  // the default of 1048576 and 1048000 bytes held, a piece of 576 fits and one of 577 ends the
  // request as a failure.
  if (receivedData_.size() + bytes.size() > maxAnswerBytes_) {
    c.cancel();
    connectionDidFailWithError({UrlErrorCode::DataLengthExceedsMaximum, "The answer is too large.", c.request().url});
    return;
  }
  receivedData_.insert(receivedData_.end(), bytes.begin(), bytes.end());
}

void myLRConnectionBase::didFinishLoading(platform::net::UrlConnection&) {
  connectionDidFinishLoading();
}

void myLRConnectionBase::didFailWithError(platform::net::UrlConnection&, const UrlError& error) {
  connectionDidFailWithError(error);
}

void myLRConnectionBase::connectionDidFailWithError(const UrlError& error) {
  // finish() clears self_, which may be the last owner, so this copy keeps the members alive until
  // the callback returns.
  auto keep = self_;
  auto fail = std::move(cbFail_);
  finish();
  if (!fail) return;
  if (error.code == UrlErrorCode::TimedOut) {
    fail("-1001", "The Request Timeout.");
    return;
  }
  fail(std::to_string(error.code), error.description);
}

void myLRConnectionBase::connectionDidFinishLoading() {
  auto keep = self_;
  logResponse();
  auto ok = std::move(cbSuccess_);
  auto fail = std::move(cbFail_);
  finish();
  // A 200 with an empty body counts as a failure too; the reader then supplies the code and
  // message.
  if (httpStatusCode_ == 200 && !receivedData_.empty()) {
    if (ok) ok(std::move(receivedData_));
    return;
  }
  const LRResult r = LRAnswerReader::readAnswer(LRAnswerReader::kTypeJson, httpStatusCode_, receivedData_);
  if (fail) fail(r.code, r.message);
}

void myLRConnectionBase::finish() {
  cbSuccess_ = nullptr;
  cbFail_ = nullptr;
  connection_.reset();
  self_.reset();
}

void myLRConnectionBase::logRequest(const UrlRequest& request) const {
  if (!lrlog::enabled()) return;
  std::string text = "//----------------REQUEST HEADER---------------//\n" + request.method + " " + request.url + "\n";
  for (const auto& [name, value] : request.headers.list) {
    // HTTP header names ignore case, so "cookie" is masked like "Cookie".
    const bool secret = strcasecmp(name.c_str(), "Authorization") == 0 || strcasecmp(name.c_str(), "Cookie") == 0;
    text += name + ": " + (secret ? std::string("********") : value) + "\n";
  }
  text += "//-----------------REQUEST BODY-----------------//\n";
  text += LRAnswerReader::utf8OrEmpty(request.body);
  lrlog::write(text, secrets_);
}

void myLRConnectionBase::logResponse() const {
  if (!lrlog::enabled()) return;
  std::string text = "//-------RESPONSE HEADER-------------------//\n";
  text += "status " + std::to_string(httpStatusCode_) + " " + response_.url + "\n";
  for (const auto& [name, value] : response_.headers.list) {
    const bool secret = strcasecmp(name.c_str(), "Set-Cookie") == 0;
    text += name + ": " + (secret ? std::string("********") : value) + "\n";
  }
  text += "//-------RESPONSE CONTENT-----------------//\n";
  text += logAnswerBody_ ? LRAnswerReader::utf8OrEmpty(receivedData_)
                         : "(" + std::to_string(receivedData_.size()) + " bytes, not logged)";
  text += "\n//--------RESPONSE ERROR-------------------//\n(none)";
  lrlog::write(text, secrets_);
}
