#include "ViewsGallery.h"

#include <algorithm>

#include "ControlPanel.h"
#include "PzAutocompleteTextField.h"
#include "RefreshView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "tessaraDatePicker.h"

using namespace platform::ui;

namespace {

// Completes any name to an address of one mail service, as the e-mail settings page does.
struct MailSource : PzAutocompleteDataSource {
  std::string textFieldCompletionForPrefix(PzAutocompleteTextField&, const std::string& prefix, bool) override {
    return prefix.find('@') == std::string::npos ? "@example.com" : "";
  }
};

}  // namespace

std::vector<std::string> ViewsGallery::screens() {
  return {"panel", "picker", "strip", "suggestion"};
}

bool ViewsGallery::has(const std::string& screen) {
  auto s = screens();
  return std::find(s.begin(), s.end(), screen) != s.end();
}

bool ViewsGallery::show(const std::string& screen, const std::shared_ptr<ViewController>& page) {
  auto view = page->view();
  const double w = view->bounds().width();
  if (screen == "panel") {
    auto panel = ControlPanel::initWithButtonTitle({"Upgrade", "Remove", "Cancel"}, {});
    panel->fadeIn(view, false);
    return true;
  }
  if (screen == "picker") {
    Application::shared().setSystemVersion(9);
    auto picker = tessaraDatePicker::initWithViewController(page, {});
    picker->showDatePicker();
    platform::RunLoop::main().runUntilIdle();
    return true;
  }
  if (screen == "strip") {
    auto strip = RefreshView::loadFromLayout("HeaderView");
    strip->setFrame({0, 0, w, 60});
    strip->initialize(RefreshView::kStateLoading);
    view->addSubview(strip);
    return true;
  }
  if (screen == "suggestion") {
    static auto source = std::make_shared<MailSource>();
    auto field = PzAutocompleteTextField::create({15, 380, w - 30, 36});
    field->setBorderStyle(BorderStyle::RoundedRect);
    field->setBackgroundColor(Color::white());
    field->setAutocompleteDataSource(source);
    view->addSubview(field);
    field->becomeFirstResponder();
    field->insertText("ann");
    return true;
  }
  return false;
}
