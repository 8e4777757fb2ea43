#pragma once
// The close-access-point page lives with the other rejoin pages.
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
