#pragma once
// The hours page of one recorded day ("yyyyMMdd"), pushed by the days page or its date picker.
// Its rows are hour spans ("10:00 AM - 11:00 AM"); a row opens the clip list of that hour. It
// goes back by itself when the wait runs out, when a card command fails, or after its format.
#include <memory>
#include <optional>
#include <string>

#include "SDPlayback_CardFolderVC.h"

class SDPlayback_SecondLevelVC : public SDPlayback_CardFolderVC {
 public:
  SDPlayback_SecondLevelVC(const std::string& nibName, const platform::Value& infoDict, const std::string& day);
  std::string className() const override { return "SDPlayback_SecondLevelVC"; }
  const std::string& day() const { return m_bigPath; }
  // An hour's row text: its span in local time, or the name itself when it is not an hour.
  static std::string hourSpan(const std::string& day, const std::string& hour);

  void onSDCARD_CMD_Error() override;
  std::string listRowText(const platform::ui::IndexPath& ip) const override;

 protected:
  int64_t folderRowCount() const override;
  std::optional<std::string> folderHeaderText() const override;
  void openFolderRow(const platform::ui::IndexPath& ip) override;
};
