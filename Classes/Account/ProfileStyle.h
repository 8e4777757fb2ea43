#pragma once
// What the profile pages share: row height and cell padding per idiom, their section headers (an
// underlined header on tablets, a bold grey label on phones), going back one page, and the end of
// a changed sign-in (signed out, back to the cloud device list).
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class MyProfileNameCell;

namespace profile {

double rowHeight();
float cellPadding();
platform::ui::Color headerColor();

// A section header: on tablets an underlined header as wide as the table (padding 35, the given
// spacing), on phones a label 10 points in; none when there is no text on tablets.
std::shared_ptr<platform::ui::View> header(platform::ui::TableView& tv, const std::string& text, double phoneHeight,
                                           float padSpacing = 5, bool multiLine = false);
// The tablet header's height (spacing 5), or the phone's given height.
double headerHeight(double phoneHeight);

// A reused or new name cell of the table, its field reporting every edit to the page, padded as the
// profile pages pad their rows.
template <class Page>
std::shared_ptr<MyProfileNameCell> nameCell(platform::ui::TableView& tv, const std::shared_ptr<Page>& page) {
  std::weak_ptr<Page> weak = page;
  return nameCell(tv, page.get(), [weak](platform::ui::TextField& f) {
    if (auto s = weak.lock()) s->textFieldDidEditingChanged(f);
  });
}
std::shared_ptr<MyProfileNameCell> nameCell(platform::ui::TableView& tv, const void* owner,
                                            std::function<void(platform::ui::TextField&)> edited);

void goBack(platform::ui::ViewController& page);
// The styled back button on both idioms, calling the page's onClickBackButton.
template <class Page>
void setBack(const std::shared_ptr<Page>& page) {
  std::weak_ptr<Page> weak = page;
  setBack(*page, [weak] {
    if (auto s = weak.lock()) s->onClickBackButton();
  });
}
void setBack(platform::ui::ViewController& page, std::function<void()> back);

// Signed out with the stored account forgotten; tablets switch to the cloud list, phones go back
// to the root and show the tabs on the cloud tab.
void signOutAndReturn();

}  // namespace profile
