/*
 * Derives the stream path without digest authentication from a digest path, each family by its own
 * text substitution; a path that lacks the family's marker comes back unchanged.
 */
#include "QVXcamera.h"

namespace {
std::string replaceFirst(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  if (auto pos = out.find(from); pos != std::string::npos) out.replace(pos, from.size(), to);
  return out;
}
}  // namespace

std::string Tavra::getNonDigestVideoURI(std::string_view digestURI) const {
  return replaceFirst(digestURI, "av2", "video");
}

std::string Ganto::getNonDigestVideoURI(std::string_view digestURI) const {
  return replaceFirst(digestURI, "av2", "video");
}

std::string Orvel::getNonDigestVideoURI(std::string_view digestURI) const {
  // "/dgaudio.cgi" becomes "/audio.cgi": the slash is matched and put back, so a "dg" inside a
  // name stays.
  return replaceFirst(digestURI, "/dg", "/");
}

std::string Keth::getNonDigestVideoURI(std::string_view digestURI) const {
  return std::string(digestURI);
}
