/*
 * Holds the one definition and starting value of each process-wide variable declared in the
 * header.
 */
#include "AppGlobals.h"

bool isFirstLaunch = true;
std::string pendingTessaraNo;
bool isListRefreshPending = false;
bool isAudioMuted = false;
std::shared_ptr<AudioMan> sharedAudioMan;
bool isSDPlaybackSettingMode = false;
std::string currentDeviceTitle;
std::string currentRecorderName;
