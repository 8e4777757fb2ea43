#pragma once
// The hours page of one recorded day ("yyyyMMdd"), pushed by the days page or its date picker.
// Its rows are hour spans ("10:00 AM - 11:00 AM"); a row opens the clip list of that hour. It
// goes back by itself when the wait runs out, when a card command fails, or after its format.
#include <memory>
#include <string>

#include "SDPlayback_RootFormVC.h"

class SDPlayback_SecondLevelVC : public SDPlayback_RootFormVC {
 public:
  SDPlayback_SecondLevelVC(const std::string& nibName, const platform::Value& infoDict, const std::string& day);
  std::string className() const override { return "SDPlayback_SecondLevelVC"; }
  const std::string& day() const { return m_bigPath; }
  std::shared_ptr<platform::ui::Label> titleLabel() const { return m_title; }
  // An hour's row text: its span in local time, or the name itself when it is not an hour.
  static std::string hourSpan(const std::string& day, const std::string& hour);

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
  void onSDCARD_CMD_Error() override;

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
  std::string listRowText(const platform::ui::IndexPath& ip) const override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  void goBack();
  std::shared_ptr<platform::ui::Label> m_title;
  std::string m_bigPath;
};
