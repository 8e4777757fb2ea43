#pragma once
// Moments of the recording pages as the phone's clock shows them.
#include <string>

// The moment (seconds since 1970) in the pattern ("MMM dd, yyyy", "HH:mm:ss a"…), in the phone's
// time zone.
std::string recordingDateText(const char* pattern, double seconds);
