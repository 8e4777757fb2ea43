#include "ViewsGallery.h"

#include <algorithm>

#include "AsyncImageView.h"
#include "ControlPanel.h"
#include "PzAutocompleteTextField.h"
#include "RefreshView.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "tessaraDatePicker.h"

using namespace platform::ui;

namespace {

// Completes any name to an address of one mail service, as the e-mail settings page does.
struct MailSource : PzAutocompleteDataSource {
  std::string textFieldCompletionForPrefix(PzAutocompleteTextField&, const std::string& prefix, bool) override {
    return prefix.find('@') == std::string::npos ? "@example.com" : "";
  }
};

// A snapshot as a camera list keeps it: a picture file named by the device's filtered MAC in the
// documents folder, here a sky-to-grass gradient so scaling and colours show.
void writeSnapshot(const std::string& name) {
  const int w = 160, h = 120;
  auto img = Image::blank(w, h);
  auto& px = img->mutablePixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool sky = y < h * 2 / 3;
      const uint32_t r = sky ? 40 + x / 4 : 30, g = sky ? 120 + y : 140 + x / 8, b = sky ? 230 - y : 40;
      px[static_cast<size_t>(y) * w + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  const auto png = render::encodePNG(*img);
  platform::paths::writeFileAtomically(platform::paths::documentsDirectory() / name,
                                       std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace

std::vector<std::string> ViewsGallery::screens() {
  return {"panel", "picker", "strip", "suggestion", "picture"};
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
  if (screen == "picture") {
    // A device row's picture after its load: the copy drawn to fit a 4:3 cover.
    const std::string mac = "00626e4f1a2b";
    writeSnapshot(mac);
    const double cw = std::min(w - 40, 480.0);
    auto cover = std::make_shared<AsyncImageView>(Rect{20, 100, cw, cw * 3 / 4});
    cover->setBackgroundColor(Color::rgba(0.2, 0.2, 0.2, 1));
    view->addSubview(cover);
    cover->loadImageFromURL(mac, nullptr, true);
    return true;
  }
  return false;
}
