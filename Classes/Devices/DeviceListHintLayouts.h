#pragma once
// Helpers the hint views share: finding a layout's outlet by its test id.
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace devicehints {

// The first view under root (root included) with the test id, as T; none when absent.
template <class T>
std::shared_ptr<T> outlet(const std::shared_ptr<platform::ui::View>& root, const std::string& id) {
  if (!root) return nullptr;
  if (root->testId() == id) return std::dynamic_pointer_cast<T>(root);
  for (const auto& sub : root->subviews())
    if (auto found = outlet<T>(sub, id)) return found;
  return nullptr;
}

}  // namespace devicehints
