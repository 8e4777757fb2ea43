#pragma once
// What the sign-up pages hand to the account road: the new account's names, e-mail, password and
// newsletter choice. Read-only once made.
#include <string>
#include <utility>

class TessaraAccountData {
 public:
  TessaraAccountData(std::string firstName, std::string lastName, std::string email, std::string password,
                     bool receiveEmail)
      : strFirstName_(std::move(firstName)),
        strLastName_(std::move(lastName)),
        strEmail_(std::move(email)),
        strPassword_(std::move(password)),
        receiveEmail_(receiveEmail) {}
  const std::string& strFirstName() const { return strFirstName_; }
  const std::string& strLastName() const { return strLastName_; }
  const std::string& strEmail() const { return strEmail_; }
  const std::string& strPassword() const { return strPassword_; }
  bool receiveEmail() const { return receiveEmail_; }

 private:
  std::string strFirstName_, strLastName_, strEmail_, strPassword_;
  bool receiveEmail_;
};
