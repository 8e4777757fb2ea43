#include "SDPlaybackPages.h"

#include "Classes/Core/HubPages.h"
#include "PlayBackSettingViewController.h"
#include "PlayBackTableViewController.h"
#include "SDPlaybackLayouts.h"
#include "SDPlayback_FirstLevelVC.h"
#include "SDPlayback_PlaybackVC.h"
#include "SDPlayback_ThirdLevelVC.h"
#include "tessaraAVPlayerViewController.h"

void registerSDPlaybackPages() {
  registerSDPlaybackLayouts();
  // The days page, and the clip list the hours page makes by name.
  HubPages::registerPage("SDPlayback_FirstLevelVC", [] { return std::make_shared<SDPlayback_FirstLevelVC>(); });
  HubPages::registerPage("SDPlayback_ThirdLevelVC", [] { return std::make_shared<SDPlayback_ThirdLevelVC>(); });
  // The clip player pages: made by name and given their arguments (see each page's header).
  HubPages::registerPage("SDPlayback_PlaybackVC", [] { return std::make_shared<SDPlayback_PlaybackVC>(); });
  HubPages::registerPage("tessaraAVPlayerViewController",
                         [] { return std::make_shared<tessaraAVPlayerViewController>(); });
  // The phone's recording list, opened by the device menu, and its card settings pages.
  HubPages::registerPage("PlayBackTableViewController", [] { return std::make_shared<PlayBackTableViewController>(); });
  HubPages::registerPage("PlayBackSettingViewController",
                         [] { return std::make_shared<PlayBackSettingViewController>(); });
  HubPages::registerPage("SDFormatSettingViewController",
                         [] { return std::make_shared<SDFormatSettingViewController>(); });
}
