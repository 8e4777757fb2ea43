#pragma once
// The camera family objects. The controller keeps one for its whole life; the live-stream logic
// does its own profile parsing, so these carry only what is family-specific about stream paths.
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class QVXcamera {
 public:
  virtual ~QVXcamera() = default;
  // The family tag of the "FEATURE" list this object stands for.
  virtual const char* familyTag() const = 0;
  // The stream path without digest authentication that matches a (digest) stream path.
  virtual std::string getNonDigestVideoURI(std::string_view digestURI) const = 0;
};

// Families that can read a profile list or a high-definition stream on their own answer these.
class QVXcameraProfileParsing {
 public:
  virtual ~QVXcameraProfileParsing() = default;
  virtual platform::Value parseVideoProfile(const platform::Value& streamInfo) const = 0;
};
class QVXcameraHDStreamInfo {
 public:
  virtual ~QVXcameraHDStreamInfo() = default;
  virtual platform::Value getHDStreamInfo(const platform::Value& streamInfo) const = 0;
};

// Families whose digest streams live under "/av2/" beside the plain "/video/" (or "/audio/") paths.
class Tavra : public QVXcamera {
 public:
  const char* familyTag() const override { return "TAVRA"; }
  std::string getNonDigestVideoURI(std::string_view digestURI) const override;
};
class Ganto : public QVXcamera {
 public:
  const char* familyTag() const override { return "GANTO"; }
  std::string getNonDigestVideoURI(std::string_view digestURI) const override;
};
// ORVEL cameras name their digest CGIs with a "dg" prefix ("/dgaudio.cgi" beside "/audio.cgi").
class Orvel : public QVXcamera {
 public:
  const char* familyTag() const override { return "ORVEL"; }
  std::string getNonDigestVideoURI(std::string_view digestURI) const override;
};
// "Z17" cameras have one stream path per channel and no digest variant.
class Keth : public QVXcamera {
 public:
  const char* familyTag() const override { return "Z17"; }
  std::string getNonDigestVideoURI(std::string_view digestURI) const override;
};
