#pragma once
// The status strip of a pull-to-refresh table: a text and a spinner. Loaded from the layouts
// "HeaderView" and "FooterView" (spinner tag 101, label tag 102).
#include <cstdint>
#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class RefreshView : public platform::ui::View {
 public:
  enum : int32_t { kStatePullDown = 1, kStateNormal = 2, kStateRelease = 3, kStateLoading = 4 };
  static constexpr int64_t kSpinnerTag = 101;
  static constexpr int64_t kLabelTag = 102;

  using platform::ui::View::View;
  std::string className() const override { return "RefreshView"; }

  static void registerLayouts();
  // The strip of a layout ("HeaderView" or "FooterView"), or none.
  static std::shared_ptr<RefreshView> loadFromLayout(const std::string& name);

  void initialize(int32_t state);
  void updateStatus(int32_t state);

  const std::shared_ptr<platform::ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<platform::ui::ActivityIndicatorView>& spinner() const { return spinner_; }

 private:
  std::shared_ptr<platform::ui::Label> statusLabel_;
  std::shared_ptr<platform::ui::ActivityIndicatorView> spinner_;
};
