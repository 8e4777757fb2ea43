/*
 * Builds the temperature detection form from the working record: a first section with the switch
 * and, while detection is on, a second one leading to the range page. parseAllThings fills the
 * titles, footers and row lists, and the table methods look everything up through rowKeys and
 * footerKey. Flipping the switch changes the record, rebuilds the lists and reloads the table.
 * Limits and unit come back from the range page through updateTDData, and applyAll sends the
 * thermal values to the hub. Row and footer heights are measured from the localised text, so their
 * widths must match the way the views are laid out.
 */
#include "IPCamSetting_TDRootVC.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {
constexpr const char* kSecMore = "more_settings_title";
constexpr const char* kFooterRange = "IPCAMSETTDROOTVC_TITLE_ROW_SETTINGRANGE_DETAIL";

using platform::L;
}  // namespace

IPCamSetting_TDRootVC::IPCamSetting_TDRootVC()
    : IPCamSetting_GroupForm(kGroup, "temperature_detection_title", "UI_BTN_CANCEL") {
  // Made once, so parseAllThings can set it before a cell exists and the cells built later share
  // it.
  m_switch_TDEanble = makeSwitch([this] { TDEnableChange(); });
}

// Returns a copy of the section's list, or an empty one for an unknown section. While detection is
// off the second index is -1, so section 1 has no rows.
std::vector<std::string> IPCamSetting_TDRootVC::rowKeys(int64_t section) const {
  if (section == m_SECTION_TD) return tdRows_;
  if (section == m_SECTION_TDSETTING) return tdSettingRows_;
  return {};
}

// Titles and footers are pushed in pairs, because both lists are indexed by section number; adding
// to one alone would shift the footers. With detection off the method stops after the first
// section.
void IPCamSetting_TDRootVC::parseAllThings() {
  m_SECTION_TD = m_SECTION_TDSETTING = -1;
  m_sectionTitlesList.clear();
  m_sectionFootersList.clear();
  tdRows_.clear();
  tdSettingRows_.clear();
  const auto& r = modifiedData();
  m_SECTION_TD = 0;
  m_sectionTitlesList.push_back("");
  m_sectionFootersList.push_back("");
  tdRows_.push_back(kRowEnable);
  m_switch_TDEanble->setOn(r.thermal_enable);
  if (!r.thermal_enable) return;
  // Taken before the push, so the list size is the index the new section is about to get, here 1.
  m_SECTION_TDSETTING = static_cast<int64_t>(m_sectionTitlesList.size());
  m_sectionTitlesList.push_back(kSecMore);
  m_sectionFootersList.push_back(kFooterRange);
  tdSettingRows_.push_back(kRowRange);
}

void IPCamSetting_TDRootVC::TDEnableChange() {
  auto keep = shared_from_this();
  auto& r = modifiedData();
  const bool on = !r.thermal_enable;
  // One switch drives three flags, and the earlier high and low values are overwritten. With
  // enable and low off but high on, a flip turns all three on, and the next flip turns all three
  // off.
  r.thermal_HighDetect = r.thermal_LowDetect = r.thermal_enable = on;
  // The section count changes with the switch, so the lists are rebuilt before the table reloads
  // from them.
  parseAllThings();
  reloadTable(true);
  doCheckIsThereAnyModification();
}

std::shared_ptr<IPCamSetting_TDSetRange> IPCamSetting_TDRootVC::openRange() {
  auto keep = shared_from_this();
  auto range = std::make_shared<IPCamSetting_TDSetRange>(m_infoDict, modifiedData());
  // The range page reports back through updateTDData, for which this page has to be its delegate.
  range->delegate = std::dynamic_pointer_cast<TDSettingDelegate>(keep);
  if (auto nav = navigationController()) nav->pushViewController(range, true);
  return range;
}

// Takes just the limits and the unit, so whatever else the passed record holds cannot replace the
// switch state edited here. Nothing is redrawn by this method.
void IPCamSetting_TDRootVC::updateTDData(const IPCamSettingData& data) {
  auto& r = modifiedData();
  r.thermal_HighThreshold = data.thermal_HighThreshold;
  r.thermal_LowThreshold = data.thermal_LowThreshold;
  r.thermal_unit = data.thermal_unit;
}

void IPCamSetting_TDRootVC::onApply() {
  // The panel goes once the hub takes the request (a refusal keeps it for another try).
  applyAll();
}

void IPCamSetting_TDRootVC::applyAll() {
  if (!m_isModified) return;
  auto keep = shared_from_this();
  const auto& r = modifiedData();
  // Sent before the hub is asked, so the event is recorded for a refused request too, and again on
  // a retry.
  myGoogleAnalyticsWrapper::sendEvent("TD_Main", "TD_Switch", r.thermal_enable ? "1" : "0", 1);
  auto hub = TessaraGlobalHandler::sharedInstance();
  // No hub counts as a refusal and ends in the alert below. When the hub accepts, progress is
  // shown and the method returns before reaching it.
  if (hub && hub->camSetThermalDetMode(m_key, r.thermal_enable, r.getThermalDictionary())) {
    hidePanel();
    showProgress();
    return;
  }
  // A refused request would otherwise pass unnoticed: say so, with the panel kept for a retry.
  showAlertWithTitle("", translateToMultiLanguage("apply_failed"));
}

// ---- table ----

int64_t IPCamSetting_TDRootVC::numberOfRowsInSection(TableView&, int64_t section) {
  return static_cast<int64_t>(rowKeys(section).size());
}

std::shared_ptr<TableViewCell> IPCamSetting_TDRootVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  const auto keys = rowKeys(ip.section);
  // An index outside the list becomes an empty key, which leads to the plain cell in the last
  // branch.
  const std::string key = ip.row >= 0 && static_cast<size_t>(ip.row) < keys.size() ? keys[ip.row] : "";
  std::shared_ptr<PaddingTableViewCell> cell;
  if (key == kRowEnable) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellTD");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setAccessoryType(TableViewCellAccessory::None);
    cell->setAccessoryView(m_switch_TDEanble);
  } else if (key == kRowRange) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "CellTDSetting");
    cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  } else {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default, "Cell");
  }
  cell->setPadding(isPad() ? 50 : 0);
  cell->setBackgroundColor(Color::white());
  // Zero means no line limit; the title may wrap, and heightForRowAtIndexPath makes room for it.
  cell->textLabel()->setNumberOfLines(0);
  cell->textLabel()->setLineBreakMode(LineBreakMode::WordWrap);
  cell->textLabel()->setText(L(key));
  return cell;
}

void IPCamSetting_TDRootVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto keep = shared_from_this();
  const auto keys = rowKeys(ip.section);
  // The range row returns before the deselect, so this method leaves it selected while the range
  // page opens; a tap elsewhere is deselected at once.
  if (ip.row >= 0 && static_cast<size_t>(ip.row) < keys.size() && keys[ip.row] == kRowRange) {
    openRange();
    return;
  }
  tv.deselectRowAtIndexPath(ip, true);
}

double IPCamSetting_TDRootVC::heightForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const auto keys = rowKeys(ip.section);
  const std::string key = ip.row >= 0 && static_cast<size_t>(ip.row) < keys.size() ? keys[ip.row] : "";
  const double least = isPad() ? 66 : 44;
  // The title wraps beside the accessory (the switch's width, or the disclosure's).
  const double padding = isPad() ? 50 : 0;
  // The enable row gives up 61 points for its switch and gap, other rows 20 for the disclosure
  // mark.
  const double accessory = key == kRowEnable ? 51 + 10 : 20;
  // On a 375-point phone the enable title gets 375 - 30 - 61 = 284 points and the range title 325;
  // on a 1024-point pad the enable title gets 833. The floor of 60 keeps the width positive when
  // the table is still very narrow or has no width.
  const double width = std::max(60.0, tv.bounds().width() - 2 * padding - 2 * 15 - accessory);
  const double h = UILabel_AutoHeight::heightForFont(Font::boldSystemFont(18), static_cast<float>(width), L(key)) + 20;
  // Short titles keep the standard height; a wrapped one grows the row by its measured text plus
  // 20 points.
  return std::max(least, h);
}

// An index outside the list gives the same empty key as a section stored without a footer, so
// callers test for one case.
std::string IPCamSetting_TDRootVC::footerKey(int64_t section) const {
  if (section < 0 || static_cast<size_t>(section) >= m_sectionFootersList.size()) return "";
  return m_sectionFootersList[static_cast<size_t>(section)];
}

std::optional<std::string> IPCamSetting_TDRootVC::titleForFooterInSection(TableView&, int64_t) {
  // The footer is a view of its own on both idioms: the platform's footer title keeps to one line.
  return std::nullopt;
}

std::shared_ptr<View> IPCamSetting_TDRootVC::viewForFooterInSection(TableView& tv, int64_t section) {
  const std::string key = footerKey(section);
  if (key.empty()) return nullptr;
  // Uses the same method the table calls for the height, so the label fills exactly the space
  // reserved for it.
  const double h = heightForFooterInSection(tv, section);
  // Equals the cell padding plus 15 points for the text: 50 + 15 on a pad, 0 + 15 on a phone.
  const double inset = isPad() ? 65 : 15;
  // The text keeps the cells' inset on both sides.
  auto v = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), h});
  v->setBackgroundColor(Color::clear());
  auto label = std::make_shared<Label>(Rect{inset, 0, tv.bounds().width() - 2 * inset, h});
  label->setFont(isPad() ? Font::fontWithName("Arial", 16) : Font::systemFont(14));
  label->setTextColor(Color::darkGray());
  label->setLineBreakMode(LineBreakMode::WordWrap);
  label->setTextAlignment(TextAlignment::Left);
  label->setNumberOfLines(0);
  label->setText(L(key));
  v->addSubview(label);
  return v;
}

double IPCamSetting_TDRootVC::heightForFooterInSection(TableView& tv, int64_t section) {
  const std::string key = footerKey(section);
  if (key.empty()) return 0.01;
  // Subtracts twice the inset used in viewForFooterInSection, 2 * 65 or 2 * 15. If one changes
  // alone, the text wraps at another width than the one measured.
  const double width = tv.bounds().width() - (isPad() ? 130 : 30);
  // Measured at 18 points, a larger size than the 16 or 14 the label is drawn with, and with 10
  // points added.
  return UILabel_AutoHeight::heightForFont(Font::systemFont(18), static_cast<float>(width), L(key)) + 10;
}

void registerTemperaturePages() {
  // Registers the page under the name className() returns; the factory builds a new page for each
  // call.
  HubPages::registerPage("IPCamSetting_TDRootVC", [] { return std::make_shared<IPCamSetting_TDRootVC>(); });
}
