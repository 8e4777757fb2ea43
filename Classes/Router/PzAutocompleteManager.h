#pragma once
// The shared completion source of the autocomplete fields: e-mail domains of the chosen mail
// service (autocompleteType 0) or colour names (autocompleteType 1).
#include <string>
#include <vector>

#include "Classes/UIKit/PzAutocompleteTextField.h"

class PzAutocompleteManager : public PzAutocompleteDataSource {
 public:
  enum : uint64_t { kEmailCompletion = 0, kColorCompletion = 1 };

  static std::shared_ptr<PzAutocompleteManager> sharedManager();

  std::string textFieldCompletionForPrefix(PzAutocompleteTextField& field, const std::string& prefix,
                                           bool ignoreCase) override;

  // The pure rules, for a field's autocompleteType and emailType.
  std::string completion(uint64_t autocompleteType, int64_t emailType, const std::string& prefix,
                         bool ignoreCase) const;
  // The domains of a mail kind (from the "ui" settings), in the order they are proposed; one empty
  // domain for "Other" and any kind without a list.
  static std::vector<std::string> domainsForEmailType(int64_t emailType);

 private:
  std::string emailCompletion(int64_t emailType, const std::string& prefix, bool ignoreCase) const;
  std::string colorCompletion(const std::string& prefix, bool ignoreCase) const;
};
