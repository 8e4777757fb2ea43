#pragma once
// The white sheet a local recording page lays over itself when the camera or its recorder cannot
// be reached: one centred line "local_recording_disconnect_to_camera", and the page's right bar
// button turned into a refresh button that asks again.
#include <functional>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class LRConnectionFailedView : public platform::ui::View {
 public:
  LRConnectionFailedView();
  std::string className() const override { return "LRConnectionFailedView"; }
  const std::shared_ptr<platform::ui::Label>& label() const { return label_; }

  // Puts the refresh button on the page and a new sheet over its view; the sheet is returned so a
  // page that shows one sheet again and again can keep it.
  static std::shared_ptr<LRConnectionFailedView> showOn(platform::ui::ViewController& page,
                                                        std::function<void()> refresh);
  // The refresh button alone (a page showing its kept sheet again).
  static void setRefreshButton(platform::ui::ViewController& page, std::function<void()> refresh);

 private:
  std::shared_ptr<platform::ui::Label> label_;
};
