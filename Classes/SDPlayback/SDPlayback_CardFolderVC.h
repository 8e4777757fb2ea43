#pragma once
// A page below the days page that lists one folder of the card: the hours of a day ("yyyyMMdd") or
// the clips of an hour ("yyyyMMdd/HH"). It asks for the card's status and that folder, shows its own
// layout while the card lists the folder and the empty one while it does not, goes back by itself
// when the wait runs out, and after a format hands the format to the days page and goes back to it.
// Each page says what its folder's rows are, the header above them, and what a tap on a row opens.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "SDPlayback_RootFormVC.h"

class SDPlayback_CardFolderVC : public SDPlayback_RootFormVC {
 public:
  // What tells one folder page from the other.
  struct Level {
    std::string normalLayout;  // the layout while the card lists the folder
    std::string titleTestId;   // the navigation bar title's
    int64_t depth;             // the page's place in the chain, the days page being 1
  };

  std::shared_ptr<platform::ui::Label> titleLabel() const { return m_title; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void initWithTitle();
  void loadSDCardInfo() override;
  void resetUILayout();
  void UILayout_Normal() override;
  void onRefresh() override;
  void onSetting() override;
  void onTimesUp() override;
  void onCofigDone() override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView& tv) override;
  int64_t numberOfRowsInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t section) override {
    return heightForFooterInSectionBase(section);
  }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t section) override {
    return viewForFooterInSectionBase(section);
  }
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 protected:
  SDPlayback_CardFolderVC(std::string nibName, Level level);

  // The folder's rows below the settings section.
  virtual int64_t folderRowCount() const = 0;
  // The header over those rows; none leaves the settings section's own.
  virtual std::optional<std::string> folderHeaderText() const = 0;
  // A tap on a row of the folder (not one of the settings rows).
  virtual void openFolderRow(const platform::ui::IndexPath& ip) = 0;
  // Every answer awaited is in, before the page is laid out again.
  virtual void folderAnswered() {}
  // Back to the page before, unless another page has come on top of this one meanwhile.
  void goBack();

  std::shared_ptr<platform::ui::Label> m_title;
  std::string m_bigPath;

 private:
  Level m_level;
};
