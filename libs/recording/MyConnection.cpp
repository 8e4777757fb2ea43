/*
 * Posts a stored text and reports through at most one callback, on the calling thread, before the
 * send returns. The reply is judged in two stages: transport error and status first, then whether
 * the body parses to an object with "data".
 */
#include "MyConnection.h"

#include "LRAnswerReader.h"
#include "platform/foundation/Settings.h"
#include "platform/net/UrlLoader.h"

std::unique_ptr<MyConnection> MyConnection::initWithDelegate(const void*, std::string url, std::string body) {
  auto c = std::unique_ptr<MyConnection>(new MyConnection());
  c->url_ = std::move(url);
  c->body_ = std::move(body);
  return c;
}

void MyConnection::sendSyncRequestWithComplete(SuccessCallback complete, FailCallback fail) {
  platform::net::UrlRequest r;
  r.url = url_;
  r.method = "POST";
  r.body.assign(body_.begin(), body_.end());
  r.timeoutSeconds = static_cast<double>(platform::settingInt("cloudrecording", "request_timeout_seconds", 30));
  r.tls = tls_;
  r.resolve = resolve_;
  r.followRedirects = false;  // the token is in the address: it goes to the named host only
  // The fallback 16 << 20 is 16,777,216 bytes.
  const auto maxBytes = static_cast<uint64_t>(platform::settingInt("cloudrecording", "max_answer_bytes", 16 << 20));
  const auto result = platform::net::UrlLoader::sendSynchronousRequest(r, maxBytes, cancelled_);
  if (result.error || result.response.statusCode != 200) {
    if (fail) fail("400", "Error");
    return;
  }
  const std::string text = LRAnswerReader::utf8OrEmpty(result.body);
  // Parsing is told not to throw, so malformed text comes back as a discarded value and ends in
  // the failure callback below.
  const platform::Value reply = platform::Value::parse(text, nullptr, false);
  if (!text.empty() && !reply.is_discarded() && reply.is_object() && reply.contains("data")) {
    if (complete) complete(reply);
    return;
  }
  if (fail) fail("", text);
}
