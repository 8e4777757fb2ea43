#pragma once
// The tablet days page of a camera's SD card (page code 1 of the camera's page bar), the entry of
// the SD-card page chain. It shows the card's state as a layout (NoAccess, Format, Empty, Normal),
// the recorded days in the camera's order, and a date picker that jumps to one day. It keeps its
// own copy of the device (the opener may empty its own) and addresses the camera by "korvono", or
// by "mac" when there is none; whether that key is a cloud camera's the hub decides.
#include <memory>
#include <string>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "SDPlayback_QuickSearchVC.h"
#include "SDPlayback_RootFormVC.h"
#include "platform/ui/SplitViewController.h"

class SDPlayback_FirstLevelVC : public SDPlayback_RootFormVC,
                                public ArgumentsPage,
                                public PageBarClient,
                                public SDPlayback_QuickSearchDelegate,
                                public platform::ui::PopoverControllerDelegate {
 public:
  static constexpr int64_t kPageCode = 1;
  SDPlayback_FirstLevelVC() : SDPlayback_RootFormVC("SDPlayback_FirstLevelVC_Normal_iPad") {}
  SDPlayback_FirstLevelVC(const std::string& nibName, const platform::Value& infoDict);
  ~SDPlayback_FirstLevelVC() override;
  std::string className() const override { return "SDPlayback_FirstLevelVC"; }

  // "nibName", "infoDict" (the device dictionary).
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }

  // Outlets of the NoAccess and Format layouts.
  std::shared_ptr<platform::ui::Label> m_noaccess_label_title, m_noaccess_label_descrption;
  std::shared_ptr<platform::ui::Label> m_format_label_title, m_format_label_descrption;
  std::shared_ptr<platform::ui::Label> titleLabel() const { return m_title; }
  const std::shared_ptr<platform::ui::PopoverController>& quickSearchPopover() const { return m_pop_quickSearch; }
  const std::shared_ptr<SDPlayback_QuickSearchVC>& quickSearchPage() const { return m_quickSearchVC; }

  // Back to the live view through the list's page bar.
  void backToLiveView() { forceJumpToLive(); }
  void forceJumpToLive();

  void viewWillAppear(bool animated) override;
  void initWithTitle();
  void loadSDCardInfo() override;
  void resetUILayout();
  void resetOutlets() override;
  void UILayout_Normal() override;
  void UILayout_Format() override;
  void UILayout_NoAccess() override;
  void onRefresh() override;
  void onSetting() override;
  void onQuickSearch() override;
  void onTimesUp() override;
  void onCofigDone() override;
  void onNotify_SDCARD(const std::string& key, int64_t event, const platform::Value& err, int64_t connType,
                       const platform::Value& param) override;

  void SDPlayback_QuickSearch_onCancel(SDPlayback_QuickSearchVC& picker) override;
  void SDPlayback_QuickSearch_onDone(SDPlayback_QuickSearchVC& picker, const std::string& day) override;
  void popoverControllerDidDismissPopover(platform::ui::PopoverController& popover) override;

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
  void dropQuickSearch();
  platform::Value arguments_ = platform::Value::object();
  std::weak_ptr<PageCTLDelegate> pageCTL_;
  std::shared_ptr<platform::ui::Label> m_title;
  std::shared_ptr<platform::ui::PopoverController> m_pop_quickSearch;
  std::shared_ptr<SDPlayback_QuickSearchVC> m_quickSearchVC;
};
