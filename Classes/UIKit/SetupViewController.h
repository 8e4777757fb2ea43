#pragma once
// The base page of the setup wizard's instruction steps (and of reminder pages elsewhere): an
// illustration on top, a column of description lines each with its own text style and alignment,
// and an optional panel of one or two buttons at the bottom. A subclass fills in the picture and
// the lines in its viewDidLoad (after the base's) and reacts to the panel through clickPanelButton.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SetupViewController : public platform::ui::ViewController,
                            public platform::ui::TableViewDataSource,
                            public platform::ui::TableViewDelegate {
 public:
  // imageSpaceTop's value for "the table's automatic section-header height".
  static constexpr double kAutomaticSpace = 999;
  static constexpr const char* kLayoutName = "SetupViewController";
  static constexpr double kPhoneTextPadding = 17;

  // titles: none or three and more remove the panel; one is a full-width button (index 1); two are
  // the left (index 0) and right (index 1) buttons; an empty list keeps the panel untitled.
  SetupViewController(std::string model, std::string hwVer, std::optional<std::vector<std::string>> titles);
  static std::shared_ptr<SetupViewController> initWithModel(const std::string& model, const std::string& hwVer,
                                                            std::optional<std::vector<std::string>> titles);
  std::string className() const override { return "SetupViewController"; }
  static void registerLayouts();

  const std::string& model() const { return model_; }
  const std::string& hwVer() const { return hwVer_; }
  std::string imageName;
  std::vector<std::string> arDescription;
  std::optional<std::vector<uint64_t>> arStyle;
  std::optional<std::vector<uint64_t>> arAlignment;
  double imageSpaceTop = kAutomaticSpace;
  uint64_t textPadding() const { return textPadding_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  // None once the page removed it.
  std::shared_ptr<platform::ui::View> buttonsView() const { return buttonsView_; }
  std::shared_ptr<platform::ui::Button> backButton() const { return backButton_; }
  std::shared_ptr<platform::ui::Button> nextButton() const { return nextButton_; }
  std::shared_ptr<platform::ui::Button> fullButton() const { return fullButton_; }
  // The fade-out mask over the table's bottom (none until needed).
  std::shared_ptr<platform::ui::ImageView> maskView() const { return mask_; }

  void clickButton(platform::ui::Button& button);
  virtual void clickPanelButton(int64_t index) { (void)index; }

  static platform::ui::Font getFontByStyle(uint64_t style);
  static platform::ui::Color getColorByStyle(uint64_t style);
  static platform::ui::TextAlignment getAlignmentBySetupAlignment(uint64_t value);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  void scrollViewDidScroll(platform::ui::ScrollView& sv) override;

 protected:
  uint64_t styleOf(size_t line) const;
  uint64_t alignmentOf(size_t line) const;

 private:
  void computeTextPadding();

  std::string model_, hwVer_;
  std::optional<std::vector<std::string>> titles_;
  uint64_t textPadding_ = static_cast<uint64_t>(kPhoneTextPadding);
  double contentHeight_ = 0;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::View> buttonsView_;
  std::shared_ptr<platform::ui::ImageView> background_;
  std::shared_ptr<platform::ui::Button> backButton_, nextButton_, fullButton_;
  std::shared_ptr<platform::ui::ImageView> mask_;
};
