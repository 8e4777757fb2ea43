#pragma once
// The audio session's microphone permission. Asking is asynchronous: whoever answers (the system,
// a prompt, a test) may answer on any thread, and the caller always hears the answer on the main
// run loop. On this platform the default answer is granted when nobody else answers: a desktop
// session has no per-application microphone prompt.
#include <functional>

namespace platform::media {

using RecordPermissionCallback = std::function<void(bool granted)>;
// Takes the question and calls `answer` once, from any thread, at any later time.
using RecordPermissionResponder = std::function<void(RecordPermissionCallback answer)>;

// Asks for the microphone; `callback` runs once on the main run loop with the answer.
void requestRecordPermission(RecordPermissionCallback callback);
// Installs who answers (none: the default, granted).
void setRecordPermissionResponder(RecordPermissionResponder responder);

// The caller's answer as one that may be called from any thread and any number of times: the
// caller hears the first answer only, on the main run loop. The camera's access question shares it.
RecordPermissionCallback answerOnceOnMainLoop(RecordPermissionCallback callback);

}  // namespace platform::media
