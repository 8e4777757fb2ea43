#pragma once
// The one place where router form bodies are put together. Every name and value is
// percent-encoded (UTF-8, everything but ASCII letters, digits and "-._~"), so a value such as an
// SSID "x&macFltMode=0" or a host name from any device on the LAN stays one value and can never
// add or change a field.
#include <string>
#include <string_view>

class RouterFormBody {
 public:
  RouterFormBody& add(std::string_view name, std::string_view value);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
