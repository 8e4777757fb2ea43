#pragma once
// The plain content of the router pages while their settings forms are not built yet: the router's
// name, model and number on a white page.
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

std::shared_ptr<platform::ui::View> makeRouterPageView(const platform::Value& device, const std::string& heading);
