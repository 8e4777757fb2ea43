#pragma once
// The base cell of most lists: its frame is narrowed by a padding on both sides (the inset look
// of tablet lists).
#include <string>

#include "platform/ui/TableView.h"

class PaddingTableViewCell : public platform::ui::TableViewCell {
 public:
  explicit PaddingTableViewCell(platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
                                std::string reuseIdentifier = {})
      : TableViewCell(style, std::move(reuseIdentifier)) {}
  std::string className() const override { return "PaddingTableViewCell"; }
  float padding() const { return padding_; }
  void setPadding(float p) { padding_ = p; }
  void setFrame(const platform::ui::Rect& frame) override;

 private:
  float padding_ = 0;
};
