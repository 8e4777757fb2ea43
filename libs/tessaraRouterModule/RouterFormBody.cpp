/*
 * Builds a form body by appending encoded name=value pairs, with "&" between them.
 */
#include "RouterFormBody.h"

#include "libs/myDebugModule/NSStringEncoding.h"

RouterFormBody& RouterFormBody::add(std::string_view name, std::string_view value) {
  if (!text_.empty()) text_ += '&';
  text_ += nsstring::urlEncode(name);
  text_ += '=';
  text_ += nsstring::urlEncode(value);
  return *this;
}
