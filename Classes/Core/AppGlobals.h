#pragma once
// Values the whole process shares, one each, kept outside any object: the pages of several folders
// read and set them (launch state, the device number to re-select, the current device's title...).
#include <string>

// YES from launch until a sign-in page has been shown.
extern bool isFirstLaunch;
// The cloud device number the cloud list re-selects after a refresh ("" = none).
extern std::string pendingTessaraNo;
// A settings page changed a device; the next list to appear refreshes.
extern bool isListRefreshPending;
extern bool isAudioMuted;
extern bool isSDPlaybackSettingMode;
extern std::string currentDeviceTitle;
extern std::string currentRecorderName;
