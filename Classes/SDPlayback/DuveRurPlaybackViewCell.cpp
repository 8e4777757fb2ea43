/*
 * Builds a clip row in code at fixed positions in a 320-wide frame. The constructor makes its
 * views and adds them to the content view; texts, thumbnail and event mark stay unset until the
 * row is filled.
 */
#include "DuveRurPlaybackViewCell.h"

using namespace platform::ui;

std::shared_ptr<DuveRurPlaybackViewCell> DuveRurPlaybackViewCell::load() {
  return std::make_shared<DuveRurPlaybackViewCell>();
}

DuveRurPlaybackViewCell::DuveRurPlaybackViewCell() : TableViewCell(TableViewCellStyle::Default, "DuveRurPlaybackViewCell") {
  setFrame({0, 0, 320, kHeight});
  const Rect thumb{12, 18, 80, 60};
  imgDefault = std::make_shared<ImageView>(thumb);
  imgDefault->setImage(Image::named("playback_thumbnail"));
  imgDefault->setContentMode(ContentMode::ScaleAspectFit);
  // Takes the placeholder's rectangle and is added after it, so it lies on top and covers the
  // placeholder once it has a picture.
  imgThumb = std::make_shared<AsyncImageView>(thumb);
  imgThumb->setUserInteractionEnabled(false);
  imgThumb->setTestId("playback-baby-thumbnail");
  imgEvent = std::make_shared<ImageView>(Rect{104, 52, 22, 22});
  imgEvent->setContentMode(ContentMode::ScaleAspectFit);
  lblTitle = std::make_shared<Label>(Rect{100, 20, 212, 22});
  lblTitle->setFont(Font::boldSystemFont(14));
  lblTitle->setTestId("playback-baby-title");
  lblEventType = std::make_shared<Label>(Rect{132, 52, 172, 22});
  lblEventType->setFont(Font::fontWithName("HelveticaNeue", 14));
  lblEventType->setTextColor(Color::rgba(0.38, 0.38, 0.38, 1));
  // The order here is the stacking order, so the placeholder has to stay before the thumbnail.
  for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
           imgDefault, imgThumb, imgEvent, lblTitle, lblEventType})
    contentView()->addSubview(v);
}
