#pragma once
// The country choice of the profile: every country the platform knows by its two-letter ISO code,
// named in the current locale and sorted without regard to letter case; the current code is
// marked and scrolled to; a tap tells the delegate the code and goes back.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ChangeCountryDelegate {
 public:
  virtual ~ChangeCountryDelegate() = default;
  virtual void didSelectCountry(const std::string& code) = 0;
};

class ChangeCountryViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
 public:
  static std::shared_ptr<ChangeCountryViewController> initWithNibName();
  ChangeCountryViewController() : ViewController("ChangeCountryViewController") {}
  std::string className() const override { return "ChangeCountryViewController"; }

  void setCurrentCountry(std::optional<std::string> code) { currentCountry_ = std::move(code); }
  const std::optional<std::string>& currentCountry() const { return currentCountry_; }
  void setDelegate(std::weak_ptr<ChangeCountryDelegate> d) { delegate_ = std::move(d); }

  void initCountryData();
  void scrollToCurrentCountry();
  void onClickBackButton();
  const std::vector<std::string>& countries() const { return countries_; }
  const std::map<std::string, std::string>& countriesDic() const { return countriesDic_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  // The row of the current code, if any.
  std::optional<int64_t> currentRow() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return static_cast<int64_t>(countries_.size());
  }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  std::map<std::string, std::string> countriesDic_;  // display name -> code
  std::vector<std::string> countries_;
  std::optional<std::string> currentCountry_;
  std::weak_ptr<ChangeCountryDelegate> delegate_;
  std::shared_ptr<platform::ui::TableView> tableView_;
};
