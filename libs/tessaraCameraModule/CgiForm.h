#pragma once
// "key=value" pairs joined by "&", for a CGI query or a form body. Every value goes through the
// one encoding routine, so no value can add a parameter, cut one short or change a path.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "libs/tessaraCameraModule/CameraDataParser.h"

class CgiForm {
 public:
  CgiForm& add(std::string_view key, std::string_view value) {
    if (!text_.empty()) text_ += '&';
    text_.append(key).append("=").append(CameraDataParser::cgiValue(value));
    return *this;
  }
  template <typename N>
  requires std::is_integral_v<N> CgiForm& add(std::string_view key, N number) {
    return add(key, std::string_view(std::to_string(number)));
  }
  // Appends another form's pairs.
  CgiForm& append(const CgiForm& other) {
    if (other.text_.empty()) return *this;
    if (!text_.empty()) text_ += '&';
    text_ += other.text_;
    return *this;
  }
  const std::string& str() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};
