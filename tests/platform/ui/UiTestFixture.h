#pragma once
// The state every UI test starts from: virtual clock, a phone, keys shown as keys, no window.
#include <gtest/gtest.h>

#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::setLocalizedStrings("{}");
    platform::ui::Application::shared().reset();
  }
  void TearDown() override {
    platform::ui::Application::shared().reset();
    platform::RunLoop::main().runUntilIdle();
    platform::reloadLocalizedStrings();
  }
  static void advance(double s) { platform::RunLoop::main().advanceSeconds(s); }
};
