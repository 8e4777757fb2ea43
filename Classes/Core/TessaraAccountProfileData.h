#pragma once
// The account profile the profile pages show and edit. Texts may be absent (none).
#include <optional>
#include <string>

class TessaraAccountProfileData {
 public:
  using Text = std::optional<std::string>;

  TessaraAccountProfileData() = default;
  TessaraAccountProfileData(Text firstName, Text lastName, Text nickName, Text email, Text password, Text language,
                            Text country, std::optional<bool> receiveNews);

  // A copy of the eight profile values; the consents are never copied (each edit asks again).
  TessaraAccountProfileData copy() const;
  // Equal when the seven texts are present and equal in both and the newsletter choices agree.
  bool isEqualTo(const TessaraAccountProfileData& other) const;

  const Text& firstName() const { return firstName_; }
  void setFirstName(Text v) { firstName_ = std::move(v); }
  const Text& lastName() const { return lastName_; }
  void setLastName(Text v) { lastName_ = std::move(v); }
  const Text& nickName() const { return nickName_; }
  const Text& email() const { return email_; }
  void setEmail(Text v) { email_ = std::move(v); }
  const Text& password() const { return password_; }
  void setPassword(Text v) { password_ = std::move(v); }
  const Text& language() const { return language_; }
  const Text& country() const { return country_; }
  void setCountry(Text v) { country_ = std::move(v); }
  std::optional<bool> receiveNews() const { return receiveNews_; }
  void setReceiveNews(std::optional<bool> v) { receiveNews_ = v; }
  std::optional<bool> privacyPolicyAgree() const { return privacyPolicyAgree_; }
  void setPrivacyPolicyAgree(std::optional<bool> v) { privacyPolicyAgree_ = v; }
  std::optional<bool> tosAgree() const { return tosAgree_; }
  void setTosAgree(std::optional<bool> v) { tosAgree_ = v; }

 private:
  Text firstName_, lastName_, nickName_, email_, password_, language_, country_;
  std::optional<bool> receiveNews_;
  std::optional<bool> privacyPolicyAgree_;
  std::optional<bool> tosAgree_;
};
