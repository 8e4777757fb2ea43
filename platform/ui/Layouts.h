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

  // For builders and their owners' outlets: a view put into its parent under a test id, and the
  // first view of a tree (the root included) that carries an id.
  template <class T>
  static std::shared_ptr<T> add(const std::shared_ptr<View>& parent, std::shared_ptr<T> view, const char* id) {
    view->setTestId(id);
    parent->addSubview(view);
    return view;
  }
  static std::shared_ptr<View> byId(const std::shared_ptr<View>& root, const std::string& id);
};

}  // namespace platform::ui
