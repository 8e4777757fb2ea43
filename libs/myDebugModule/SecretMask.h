#pragma once
// Masking of secrets in a line of text before it is logged or traced. Shared by the setup log and
// the module trace, and free of other dependencies so that the fuzz targets can build it alone.
#include <string>
#include <string_view>

namespace mydebug {

// ";"-separated fields under the keys "X=", "P=", "7=", "8=", "11=", "14=", "U=", "C=" are masked
// up to the next field ("key=") or the end; anywhere in the text the values of password=, pw=,
// new_password=, passphrase=, login_pass=, smtpPass1=, access_token=, auth_key= and
// authorization= (with "=" or ":", quoted or not) are masked: a quoted value to its closing quote,
// an unquoted one to the end of its field (a line end, or a separator that opens another
// "name=" or "name:" field), so a value with blanks, "&", ";" or quotes in it does not leak its
// tail. After "Authorization:" and "Cookie:" (also "Set-Cookie:") the rest of the line is masked.
std::string removeSensitiveContent(std::string_view text);

}  // namespace mydebug
