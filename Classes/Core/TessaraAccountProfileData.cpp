/*
 * Builds, copies and compares account profiles; copy() goes through the eight-value constructor,
 * and isEqualTo() holds each text to the same strict rule.
 */
#include "TessaraAccountProfileData.h"

TessaraAccountProfileData::TessaraAccountProfileData(Text firstName, Text lastName, Text nickName, Text email,
                                                     Text password, Text language, Text country,
                                                     std::optional<bool> receiveNews)
    : firstName_(std::move(firstName)),
      lastName_(std::move(lastName)),
      nickName_(std::move(nickName)),
      email_(std::move(email)),
      password_(std::move(password)),
      language_(std::move(language)),
      country_(std::move(country)),
      receiveNews_(receiveNews) {}

TessaraAccountProfileData TessaraAccountProfileData::copy() const {
  // The constructor takes no consents, so both start as none here; the implicit copy constructor
  // would carry them over.
  return TessaraAccountProfileData(firstName_, lastName_, nickName_, email_, password_, language_, country_,
                                   receiveNews_);
}

namespace {

// Two absent texts do not match, so a default-built profile is unequal even to its own copy().
bool sameText(const TessaraAccountProfileData::Text& a, const TessaraAccountProfileData::Text& b) {
  return a && b && *a == *b;
}

}  // namespace

bool TessaraAccountProfileData::isEqualTo(const TessaraAccountProfileData& o) const {
  // An unset newsletter choice counts as false: none agrees with false but not with true. The
  // consents are not compared.
  return sameText(firstName_, o.firstName_) && sameText(lastName_, o.lastName_) && sameText(nickName_, o.nickName_) &&
         sameText(email_, o.email_) && sameText(password_, o.password_) && sameText(language_, o.language_) &&
         sameText(country_, o.country_) && receiveNews_.value_or(false) == o.receiveNews_.value_or(false);
}
