/*
 * Draws a translucent box with eight lines of text and rewrites those lines on demand. The
 * constructor makes the labels once and gives them placeholder text. Each update method then
 * replaces the whole text of its own lines, prefix included, so updates to different lines do not
 * depend on each other.
 */
#include "InfoView.h"

using namespace platform::ui;

namespace {
// Eight lines of 12 with gaps of 2, starting at 7: the last begins at 7 + 7 * 14 = 105 and ends at
// 117, inside the box's 125. A ninth would end at 131 and stick out.
constexpr double kBoxWidth = 180, kBoxHeight = 125;
constexpr double kLineX = 4, kLineY = 7, kLineHeight = 12, kLineGap = 2;
}  // namespace

std::shared_ptr<InfoView> InfoView::initWithFrame(Rect frame) {
  return std::make_shared<InfoView>(frame);
}

InfoView::InfoView(Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
  infoBackground = make<View>(Rect{0, 0, kBoxWidth, kBoxHeight});
  infoBackground->setBackgroundColor(Color::black());
  infoBackground->setAlpha(0.4);
  addSubview(infoBackground);
  // Pointers to the members, top line first, so the loop both creates and stores each label.
  // Reordering them moves lines on screen and changes which ones the index test below truncates.
  std::shared_ptr<Label>* lines[] = {&nameLabel,  &modelLabel, &dnoLabel, &resLabel,
                                     &vtypeLabel, &frLabel,    &brLabel,  &audioLabel};
  double y = kLineY;
  int index = 0;
  for (auto* line : lines) {
    auto l = make<Label>(Rect{kLineX, y, kBoxWidth, kLineHeight});
    l->setFont(Font::boldSystemFont(12));
    l->setAlpha(0.8);
    l->setTextColor(Color::white());
    l->setBackgroundColor(Color::clear());
    if (index < 5) {
      l->setLineBreakMode(LineBreakMode::TruncateTail);
    } else {
      l->setLineBreakMode(LineBreakMode::WordWrap);
      l->setNumberOfLines(0);
    }
    addSubview(l);
    *line = l;
    y += kLineHeight + kLineGap;
    ++index;
  }
  nameLabel->setText("Device Name: [device name]");
  modelLabel->setText("Model: [model name]");
  dnoLabel->setText("tessara No.: [tessara no.]");
  resetLabel();
}

void InfoView::firstUpdateName(const std::string& name, const std::string& model, const std::string& korvoNo) {
  nameLabel->setText("Device Name: " + name);
  modelLabel->setText("Model: " + model);
  dnoLabel->setText("tessara No.: " + korvoNo);
}

void InfoView::thenUpdateResolution(const std::string& resolution, const std::string& type) {
  resLabel->setText("Resolution: " + resolution);
  vtypeLabel->setText("Type: " + type);
}

void InfoView::alwaysUpdateFrameRate(const std::string& frameRate, const std::string& bitRate) {
  frLabel->setText("Frame Rate: " + frameRate + " fps");
  brLabel->setText("Bit Rate: " + bitRate + " kbps");
}

void InfoView::setAudioStreamStatus(int64_t status) {
  // An unknown status keeps this text, the same one resetLabel shows.
  const char* state = "[Yes/No]";
  switch (status) {
    case AudioWaiting:
      state = "Waiting";
      break;
    case AudioTimeout:
      state = "Timeout";
      break;
    case AudioYes:
      state = "YES";
      break;
    case AudioNo:
      state = "NO";
      break;
    case AudioMute:
      state = "MUTE";
      break;
    default:
      break;
  }
  audioLabel->setText(std::string("Audio Stream: ") + state);
}

void InfoView::resetLabel() {
  resLabel->setText("Resolution: [resolution]");
  vtypeLabel->setText("Type: [type]");
  frLabel->setText("Frame Rate: [fps]");
  brLabel->setText("Bit Rate: [kbps]");
  audioLabel->setText("Audio Stream: [Yes/No]");
}
