#pragma once
// Layout resources: each screen's view is built by a function registered under the layout's name
// (the class name, with the "_iPad" variant on tablets). A builder makes the view and connects the
// owner's outlets; cells and panels loaded by name get no owner.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class ViewController;

class Layouts {
 public:
  using Builder = std::function<std::shared_ptr<View>(ViewController* owner)>;
  static void registerLayout(const std::string& name, Builder builder);
  static bool has(const std::string& name);
  // The built view, or none when no layout has that name.
  static std::shared_ptr<View> load(const std::string& name, ViewController* owner = nullptr);
  // The name a screen loads: the base name on a phone, base + "_iPad" on a tablet.
  static std::string nameForIdiom(const std::string& base);
};

}  // namespace platform::ui
