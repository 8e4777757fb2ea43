#pragma once
// The step page of the setup kind: one illustration over a few description lines, with optional
// buttons under them. The setup wizard's steps and the camera Wi-Fi reminders derive from it; a
// page sets its picture and lines before it is shown (or again while shown, which lays it out anew).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class SetupViewController : public platform::ui::ViewController {
 public:
  // The camera model and hardware version the step is about and the titles of its buttons; each may
  // be none.
  SetupViewController(std::optional<std::string> model, std::optional<std::string> hwVer,
                      std::vector<std::string> buttonTitles);
  std::string className() const override { return "SetupViewController"; }

  void setImageName(std::string name);
  void setArDescription(std::vector<std::string> lines);
  const std::string& imageName() const { return imageName_; }
  const std::vector<std::string>& arDescription() const { return arDescription_; }
  const std::optional<std::string>& model() const { return model_; }
  const std::optional<std::string>& hwVer() const { return hwVer_; }
  const std::vector<std::shared_ptr<platform::ui::Label>>& descriptionLabels() const { return labels_; }
  const std::vector<std::shared_ptr<platform::ui::Button>>& buttons() const { return buttons_; }
  // A button's tap: its index in the titles.
  virtual void onButtonClicked(size_t /*index*/) {}

  void loadView() override;
  void viewWillLayoutSubviews() override;

 private:
  void layoutContent();
  std::optional<std::string> model_, hwVer_;
  std::vector<std::string> buttonTitles_;
  std::string imageName_;
  std::vector<std::string> arDescription_;
  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::vector<std::shared_ptr<platform::ui::Label>> labels_;
  std::vector<std::shared_ptr<platform::ui::Button>> buttons_;
};
