#pragma once
// Reader of the e-mail address kept scrambled by earlier versions under the user default
// "TessaraAccount".
#include <string>
#include <string_view>

class Common {
 public:
  // An empty text gives an empty text. Of the n UTF-16 units the first n/2 are used: each one's
  // low byte combined with the key (cycled); the bytes read as UTF-8. Bytes that are not UTF-8, or
  // a missing key, give an empty text.
  static std::string DecryptionString(std::string_view text);
};
