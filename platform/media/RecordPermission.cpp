#include "platform/media/RecordPermission.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace platform::media {

namespace {

std::mutex g_mu;
RecordPermissionResponder g_responder;

}  // namespace

void setRecordPermissionResponder(RecordPermissionResponder responder) {
  std::lock_guard lock(g_mu);
  g_responder = std::move(responder);
}

RecordPermissionCallback answerOnceOnMainLoop(RecordPermissionCallback callback) {
  auto pending = std::make_shared<RecordPermissionCallback>(std::move(callback));
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [pending, answered](bool granted) {
    if (answered->exchange(true)) return;
    RunLoop::main().post([pending, granted] { (*pending)(granted); });
  };
}

void requestRecordPermission(RecordPermissionCallback callback) {
  if (!callback) return;
  RecordPermissionResponder responder;
  {
    std::lock_guard lock(g_mu);
    responder = g_responder;
  }
  // The caller hears exactly one answer, on the main loop, whatever thread answers and however
  // often a faulty responder calls back.
  RecordPermissionCallback answer = answerOnceOnMainLoop(std::move(callback));
  if (responder)
    responder(std::move(answer));
  else
    answer(true);
}

}  // namespace platform::media
