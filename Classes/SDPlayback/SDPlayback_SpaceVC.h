#pragma once
// The 120-point header of the card settings section: how full the card is, as a bar and as
// "<free> of <total>".
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class SDPlayback_SpaceVC : public platform::ui::View {
 public:
  explicit SDPlayback_SpaceVC(platform::ui::Rect frame = {}) : View(frame) {}
  std::string className() const override { return "SDPlayback_SpaceVC"; }
  // The header as its layout "SDPlayback_SpaceVC_iPad" builds it.
  static std::shared_ptr<SDPlayback_SpaceVC> create();

  std::shared_ptr<platform::ui::ImageView> m_headImageView;
  std::shared_ptr<platform::ui::Label> m_label_title, m_label_size;
  std::shared_ptr<platform::ui::GradientProgressView> m_progress;

  void setSDInfo(const std::optional<platform::Value>& info);
  // A size in kilobytes as text: "-.- MB" for 0, else KB, MB, GB or TB with two decimals.
  static std::string getFormatByte(float kilobytes);
  const platform::Value& shownInfo() const { return m_dict_SDINFO; }

 private:
  platform::Value m_dict_SDINFO;
};
