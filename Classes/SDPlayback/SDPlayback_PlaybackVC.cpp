/*
 * Prepares a pushed clip page for playback. The constructor packs its three values into the same
 * argument object that setPageArguments reads, so both ways of opening the page end in one setClip
 * call. After that the order follows the appearance: viewWillAppear builds a new title label, and
 * viewDidAppear sends the request for the clip's address.
 */
#include "SDPlayback_PlaybackVC.h"

#include "Classes/Core/AppGlobals.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

SDPlayback_PlaybackVC::SDPlayback_PlaybackVC(Value infoDict, std::string timeString, std::string mp4URL)
    : SDClipPlayerPage("SDPlayback_PlaybackVC_iPad") {
  setPageArguments(Value{{"infoDict", std::move(infoDict)}, {"TimeString", std::move(timeString)},
                         {"MP4URL", std::move(mp4URL)}});
}

void SDPlayback_PlaybackVC::setPageArguments(const Value& arguments) {
  // Anything but an object is replaced by an empty one, so the infoDict lookup below can fall back
  // to its own empty object.
  arguments_ = arguments.is_object() ? arguments : Value::object();
  setClip(platform::stringValue(arguments_, "MP4URL"), arguments_.value("infoDict", Value::object()));
}

void SDPlayback_PlaybackVC::viewWillAppear(bool animated) {
  SDClipPlayerPage::viewWillAppear(animated);
  navigationItem().setHidesBackButton(false);
  m_title = std::make_shared<Label>(Rect{0, 12, view()->bounds().width(), 20});
  m_title->setBackgroundColor(Color::clear());
  m_title->setAutoresizingMask(FlexibleWidth);
  m_title->setTextAlignment(TextAlignment::Left);
  // White with a grey shadow on the dark bars this page is meant for; on a light bar the same text
  // would be unreadable, so there it takes the bar's dark text colour.
  bool darkBar = true;
  if (auto nav = navigationController()) {
    const Color bar = nav->navigationBar()->barTintColor();
    // Weighted brightness with components from 0 to 1, where green counts most: a pure green bar
    // gives 0.7152 and is light, a pure red one gives 0.2126 and is dark.
    darkBar = 0.2126 * bar.r + 0.7152 * bar.g + 0.0722 * bar.b < 0.5;
  }
  m_title->setTextColor(darkBar ? Color::white() : Color::black());
  m_title->setFont(Font::boldSystemFont(20));
  if (darkBar) m_title->setShadowColor(Color::gray());
  m_title->setText(currentDeviceTitle);
  m_title->setTestId("sdplayback-player-title");
  navigationItem().setTitleView(m_title);
}

void SDPlayback_PlaybackVC::viewDidAppear(bool animated) {
  SDClipPlayerPage::viewDidAppear(animated);
  sendClipRequest();
}

unsigned SDPlayback_PlaybackVC::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscapeLeft : MaskPortrait;
}
