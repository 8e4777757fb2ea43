#pragma once
// A text field that shows, in light grey right after the typed text, the rest of a suggested
// completion and takes the suggestion into the text when editing ends. Suggestions come from the
// field's own source or from the class-wide default; neither is owned by the field.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class PzAutocompleteTextField;

class PzAutocompleteDataSource {
 public:
  virtual ~PzAutocompleteDataSource() = default;
  // The characters to append after the field's whole text, or the empty text for none.
  virtual std::string textFieldCompletionForPrefix(PzAutocompleteTextField& field, const std::string& prefix,
                                                   bool ignoreCase) = 0;
};

class PzAutocompleteTextField : public platform::ui::TextField {
 public:
  explicit PzAutocompleteTextField(platform::ui::Rect frame = {});
  ~PzAutocompleteTextField() override;
  // Makes a field and sets it up (registration needs the shared field).
  static std::shared_ptr<PzAutocompleteTextField> create(platform::ui::Rect frame);
  std::string className() const override { return "PzAutocompleteTextField"; }

  void setupAutocompleteTextField();
  static void setDefaultAutocompleteDataSource(std::weak_ptr<PzAutocompleteDataSource> source);

  void setFont(const platform::ui::Font& f);
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  void ht_textDidChange(const platform::Notification& n);
  void refreshAutocompleteText();
  void forceRefreshAutocompleteText() { refreshAutocompleteText(); }
  void commitAutocompleteText();
  void updateAutocompleteLabel();
  platform::ui::Rect autocompleteRectForBounds(const platform::ui::Rect& bounds) const;
  platform::ui::Rect textRectForBounds(const platform::ui::Rect& bounds) const;

  bool autocompleteDisabled() const { return autocompleteDisabled_; }
  void setAutocompleteDisabled(bool d) { autocompleteDisabled_ = d; }
  bool ignoreCase() const { return ignoreCase_; }
  void setIgnoreCase(bool i) { ignoreCase_ = i; }
  uint64_t autocompleteType() const { return autocompleteType_; }
  void setAutocompleteType(uint64_t t) { autocompleteType_ = t; }
  int64_t emailType() const { return emailType_; }
  void setEmailType(int64_t t) { emailType_ = t; }
  const std::shared_ptr<platform::ui::Label>& autocompleteLabel() const { return autocompleteLabel_; }
  std::weak_ptr<PzAutocompleteDataSource> autocompleteDataSource() const { return autocompleteDataSource_; }
  void setAutocompleteDataSource(std::weak_ptr<PzAutocompleteDataSource> s) { autocompleteDataSource_ = std::move(s); }
  const std::string& autocompleteString() const { return autocompleteString_; }
  void setAutocompleteString(std::string s) { autocompleteString_ = std::move(s); }
  platform::ui::Point autocompleteTextOffset() const { return autocompleteTextOffset_; }
  void setAutocompleteTextOffset(platform::ui::Point p) { autocompleteTextOffset_ = p; }

 private:
  void postTextDidChange();

  bool autocompleteDisabled_ = false;
  bool ignoreCase_ = false;
  uint64_t autocompleteType_ = 0;
  int64_t emailType_ = 0;
  std::shared_ptr<platform::ui::Label> autocompleteLabel_;
  std::weak_ptr<PzAutocompleteDataSource> autocompleteDataSource_;
  std::string autocompleteString_;
  platform::ui::Point autocompleteTextOffset_;
  bool setUp_ = false;
};
