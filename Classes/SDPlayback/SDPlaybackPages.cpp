#include "SDPlaybackPages.h"

#include "Classes/Core/HubPages.h"
#include "SDPlayback_FirstLevelVC.h"

void registerSDPlaybackPages() {
  HubPages::registerPage("SDPlayback_FirstLevelVC", [] { return std::make_shared<SDPlayback_FirstLevelVC>(); });
}
