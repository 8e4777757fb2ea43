#pragma once
// A generic form: one row per named text field, with optional defaults, placeholders, per-field
// character patterns, secure entry and keyboard types. Done hands the values, keyed by field
// name, to the handler; Back hands it nothing. The handler removes the form. An optional check of
// the whole form runs before Done hands anything over: what it refuses stays on the form with an
// alert naming the problem.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class InputFormViewController : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public platform::ui::TextFieldDelegate {
 public:
  using Form = std::map<std::string, std::string>;
  using DoneHandler = std::function<void(const std::optional<Form>&)>;
  // Answers the text of what is wrong with the form, or nothing when it may be handed over.
  using FormCheck = std::function<std::optional<std::string>(const Form&)>;
  static constexpr size_t kPatternLimit = 30;
  static constexpr int64_t kTagInvalid = 2305;

  InputFormViewController(std::vector<std::string> fieldNames, bool isAllFieldRequired, DoneHandler handler);
  static std::shared_ptr<InputFormViewController> initWithFieldName(std::vector<std::string> fieldNames,
                                                                    bool isAllFieldRequired, DoneHandler handler);
  std::string className() const override { return "InputFormViewController"; }
  static void registerLayouts();

  std::vector<std::string> arFieldDefaultValue, arPlaceHolder, arRegularExpression;
  std::vector<bool> arSecureTextEntry;
  std::vector<int64_t> arKeyboardType;
  FormCheck formCheck;

  bool isAllFilled() const { return isAllFilled_; }
  std::vector<std::string> getFieldValue() const { return arFieldValue_; }
  Form genFormByInputValue() const;
  void setTextFieldFocusWithIndex(size_t index);
  std::shared_ptr<platform::ui::TextField> fieldAt(size_t row) const;
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  void textFieldDidEndEditing(platform::ui::TextField& field) override;
  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;
  void textFieldDidChange(platform::ui::TextField& field);

  void onClickDoneButton();
  void onClickBackButton();

 private:
  std::shared_ptr<InputFormViewController> self();
  void setDoneEnabled(bool on);

  std::vector<std::string> arFieldName_;
  std::vector<std::string> arFieldValue_;
  bool isAllFieldRequired_;
  DoneHandler onInputDoneHandler_;
  float fFieldNameMaxWidth_ = 0;
  double fOffsetByKeyboard_ = 0;
  bool isAllFilled_;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::map<size_t, std::shared_ptr<platform::ui::TextField>> fields_;
  std::weak_ptr<platform::ui::TextField> editing_;
};

// Checks of the static address form: every address a dotted quad, the mask contiguous, the
// gateway inside the subnet of the address and mask. Answers the localised problem or nothing.
namespace staticaddress {
bool isDottedQuad(const std::string& text);
bool isContiguousMask(const std::string& text);
std::optional<std::string> check(const std::string& ip, const std::string& mask, const std::string& gateway,
                                 const std::string& dns1, const std::string& dns2);
}  // namespace staticaddress
