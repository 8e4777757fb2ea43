#pragma once
// One client row of the phone client list: the block picture, the client's name, its addresses,
// and a block button the list keeps hidden (choices are made on the client's own page).
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class ClientTableViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr double kHeight = 60;
  explicit ClientTableViewCell(double width);
  std::string className() const override { return "ClientTableViewCell"; }

  const std::shared_ptr<platform::ui::ImageView>& iconImageView() const { return icon_; }
  const std::shared_ptr<platform::ui::Label>& clientName() const { return name_; }
  const std::shared_ptr<platform::ui::Label>& clientDetail() const { return detail_; }
  const std::shared_ptr<platform::ui::Button>& blockButton() const { return block_; }

 private:
  std::shared_ptr<platform::ui::ImageView> icon_;
  std::shared_ptr<platform::ui::Label> name_, detail_;
  std::shared_ptr<platform::ui::Button> block_;
};
