#pragma once
// The phone live page's join-the-cloud bar for a local device not registered with the cloud; a tap
// on its prompt runs the handler given at creation.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class JoinHintView : public platform::ui::View {
 public:
  static constexpr const char* kLayoutName = "JoinHintView";
  // The bar as the live page places it: this high, its top this far above the page's bottom edge.
  static constexpr double kBarHeight = 35;
  static constexpr double kBarTopAboveBottom = 40;
  static constexpr int64_t kBarTag = 999;

  explicit JoinHintView(platform::ui::Rect frame = {}) : View(frame) {}
  std::string className() const override { return "JoinHintView"; }
  static std::shared_ptr<JoinHintView> initWithOnJoinClickHandler(std::function<void()> handler);
  static void registerLayouts();
  // Runs the handler when there is one.
  void onJoinClick();

  const std::shared_ptr<platform::ui::Label>& lbPrompt() const { return lbPrompt_; }
  void setLbPrompt(std::shared_ptr<platform::ui::Label> l) { lbPrompt_ = std::move(l); }

 private:
  std::function<void()> onJoinClickHandler_;
  std::shared_ptr<platform::ui::Label> lbPrompt_;
};
