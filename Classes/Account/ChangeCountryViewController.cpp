/*
 * Lists the world's countries by name in the default locale's language and reports the chosen
 * country code to the delegate. Loading fills a map from name to code and a sorted list of names
 * before the table gets its data source. A row then leads to a name through the list, and the name
 * to its code through the map, so both must be rebuilt together. The current country's code
 * decides which row is ticked and where the table scrolls once the page has appeared.
 */
#include "ChangeCountryViewController.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "AccountStyle.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "ProfileStyle.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

// Folds case by Unicode rules, so accented and non-Latin letters compare without regard to case
// too; a bytewise conversion would not handle them. The result serves comparison only and is not
// shown.
std::string lowered(const std::string& s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
  u.foldCase();
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::shared_ptr<ChangeCountryViewController> ChangeCountryViewController::initWithNibName() {
  return std::make_shared<ChangeCountryViewController>();
}

void ChangeCountryViewController::loadView() {
  tableView_ = account::setTablePageView(*this, TableViewStyle::Plain, "country-table");
}

void ChangeCountryViewController::viewDidLoad() {
  // Works because initWithNibName() creates the page through make_shared.
  auto self = std::static_pointer_cast<ChangeCountryViewController>(shared_from_this());
  setTitle(platform::localizedString("CHOOSE_COUNTRY"));
  profile::setBack(self);
  tableView_->setRowHeight(profile::rowHeight());
  // Runs before the data source is set, so the table cannot ask for rows that are not there yet.
  initCountryData();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
}

void ChangeCountryViewController::initCountryData() {
  countriesDic_.clear();
  const icu::Locale& current = icu::Locale::getDefault();
  // ICU hands back an array of two-letter codes that ends with a null pointer, which stops the
  // loop.
  for (const char* const* code = icu::Locale::getISOCountries(); code && *code; ++code) {
    icu::UnicodeString name;
    // A locale with a country and no language is enough to ask for the name. "DE" becomes
    // "Germany" under an English default and "Deutschland" under a German one.
    icu::Locale(nullptr, *code).getDisplayCountry(current, name);
    std::string text;
    name.toUTF8String(text);
    // A code the locale cannot name shows as the code itself.
    if (text.empty()) text = *code;
    // The name is the key, so if two codes shared a name, the later one would replace the earlier
    // and the list would show one row.
    countriesDic_[text] = *code;
  }
  countries_.clear();
  // The list is derived from the finished map, so each name in it has a code and the at() lookups
  // elsewhere succeed.
  for (const auto& [name, code] : countriesDic_) countries_.push_back(name);
  std::stable_sort(countries_.begin(), countries_.end(),
                   [](const std::string& a, const std::string& b) { return lowered(a) < lowered(b); });
}

// Searches by code, because the stored country is a code while the rows are sorted by name. No
// country, an empty one or an unknown code gives no row, and the table then stays where it is.
std::optional<int64_t> ChangeCountryViewController::currentRow() const {
  if (!currentCountry_ || currentCountry_->empty()) return std::nullopt;
  for (size_t i = 0; i < countries_.size(); ++i)
    if (countriesDic_.at(countries_[i]) == *currentCountry_) return static_cast<int64_t>(i);
  return std::nullopt;
}

void ChangeCountryViewController::scrollToCurrentCountry() {
  if (countries_.empty()) return;
  if (auto row = currentRow())
    tableView_->scrollToRowAtIndexPath(IndexPath::forRow(*row, 0), TableViewScrollPosition::Top, true);
}

// Scrolling waits until the page is on screen, as the movement is animated.
void ChangeCountryViewController::viewDidAppear(bool) {
  scrollToCurrentCountry();
}

unsigned ChangeCountryViewController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

void ChangeCountryViewController::onClickBackButton() {
  profile::goBack(*this);
}

std::shared_ptr<TableViewCell> ChangeCountryViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // A reused cell keeps its earlier content, so text and tick are set on each call, None included;
  // the padding stays with the cell and is set only when it is made.
  auto cell = tv.dequeueReusableCellWithIdentifier("PaddingCell");
  if (!cell) {
    auto made = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Subtitle, "PaddingCell");
    made->setPadding(profile::cellPadding());
    cell = made;
  }
  const std::string& name = countries_.at(static_cast<size_t>(ip.row));
  const std::string& code = countriesDic_.at(name);
  // For Germany under an English locale the row reads "DE, Germany".
  cell->textLabel()->setText(code + ", " + name);
  cell->setAccessoryType(currentCountry_ && code == *currentCountry_ ? TableViewCellAccessory::Checkmark
                                                                     : TableViewCellAccessory::None);
  return cell;
}

double ChangeCountryViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return profile::rowHeight();
}

double ChangeCountryViewController::heightForHeaderInSection(TableView&, int64_t) {
  return profile::headerHeight(0.01);
}

std::shared_ptr<View> ChangeCountryViewController::viewForHeaderInSection(TableView& tv, int64_t) {
  // Phones get no header view. The 0.01 below matches the height given in
  // heightForHeaderInSection(); change them together.
  if (!account::isPad()) return nullptr;
  return profile::header(tv, "", 0.01);
}

void ChangeCountryViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  // Held through the delegate's reload and the pop.
  auto keep = shared_from_this();
  // The delegate hears the code before the page goes back. If it no longer exists, the page simply
  // closes. currentCountry_ is not changed here, so the tick does not move by this call itself.
  if (auto d = delegate_.lock()) d->didSelectCountry(countriesDic_.at(countries_.at(static_cast<size_t>(ip.row))));
  onClickBackButton();
}
