#pragma once
// Values the whole process shares, one each, kept outside any object: the pages of several folders
// read and set them (launch state, the device number to re-select, the current device's title...).
#include <memory>
#include <string>

class AudioMan;

// YES from launch until a sign-in page has been shown.
extern bool isFirstLaunch;
// The cloud device number the cloud list re-selects after a refresh ("" = none).
extern std::string pendingTessaraNo;
// A settings page changed a device; the next list to appear refreshes.
extern bool isListRefreshPending;
extern bool isAudioMuted;
// The one live-audio player of the process (Classes/LiveView/AudioMan.h): made by the first audio
// packet a live page plays while not muted, dropped when a page stops its audio.
extern std::shared_ptr<AudioMan> sharedAudioMan;
extern bool isSDPlaybackSettingMode;
extern std::string currentDeviceTitle;
extern std::string currentRecorderName;
