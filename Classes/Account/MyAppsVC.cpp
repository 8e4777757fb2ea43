#include "MyAppsVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

using platform::Value;
using namespace platform::ui;

void MyAppsVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  if (arguments_.contains("myAppsVCTitle") && arguments_.at("myAppsVCTitle").is_string())
    setMyAppsVCTitle(arguments_.at("myAppsVCTitle").get<std::string>());
  if (arguments_.contains("myAppsKeys")) setMyAppsKeys(arguments_.at("myAppsKeys"));
  setTitle(title_);
}

void MyAppsVC::setMyAppsKeys(const Value& names) {
  if (!names.is_array()) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  const Value& table = hub ? hub->dicAppList() : Value();
  for (const auto& n : names) {
    if (!n.is_string() || !table.is_object() || !table.contains(n.get<std::string>())) continue;
    Value entry = table.at(n.get<std::string>());
    if (!entry.is_object()) entry = Value::object();
    entry["Name"] = n;
    apps_.push_back(std::move(entry));
  }
}

void MyAppsVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  double y = 80;
  for (const auto& app : apps_) {
    auto l = std::make_shared<Label>(Rect{16, y, b.width() - 32, 28});
    l->setText(platform::stringValue(app, "Name"));
    l->setFont(Font::systemFont(17));
    l->setTestId("myapps-entry");
    v->addSubview(l);
    y += 36;
  }
  setView(v);
}
