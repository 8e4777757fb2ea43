/*
 * Builds a bare page from a device dictionary: a white view as large as the screen with a heading
 * and two lines of device text stacked below it. The heading is passed through localizedString,
 * while the name, model and korvono texts are shown as the dictionary gives them.
 */
#include "RouterPageView.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

using namespace platform::ui;

std::shared_ptr<View> makeRouterPageView(const platform::Value& device, const std::string& heading) {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  double y = 80;
  // Places a label at y, then moves y down by size + 16 while the label is size + 10 tall, which
  // leaves 6 points between lines: the heading starts at 80, the name at 116 and the detail at
  // 149.
  auto line = [&](const std::string& text, double size, bool bold, const std::string& id) {
    auto l = std::make_shared<Label>(Rect{16, y, b.width() - 32, size + 10});
    l->setText(text);
    l->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
    l->setTextColor(bold ? Color::black() : Color::darkGray());
    l->setAutoresizingMask(FlexibleWidth);
    l->setTestId(id);
    v->addSubview(l);
    y += size + 16;
  };
  line(platform::localizedString(heading), 20, true, "router-heading");
  line(platform::stringValue(device, "name"), 17, false, "router-name");
  line(platform::stringValue(device, "model") + " / " + platform::stringValue(device, "korvono"), 15, false,
       "router-detail");
  return v;
}
