// Adapter from the talk-back client to the integrator's talk-back interface. An event the client
// reports from inside a request (a microphone that cannot start) is posted to the main loop, as
// the integrator's contract wants every answer later.
#include "TSIAdapters_talkback.h"

#include "libs/tessaraCameraModule/myTwoWayAudioController.h"
#include "platform/foundation/RunLoop.h"

using platform::Value;

namespace {

// Recording requests are counted in inRequest_, and onTwoWayAudioEvent reads that count to choose
// between a direct call and a posted one.
class TwoWayAudioAdapter : public TSITwoWayAudioController,
                           public myTwoWayAudioControllerDelegate,
                           public std::enable_shared_from_this<TwoWayAudioAdapter> {
 public:
  explicit TwoWayAudioAdapter(std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate)
      : delegate_(std::move(delegate)) {}
  ~TwoWayAudioAdapter() override {
    // Recording is stopped only after the delegate is cleared, so the stop cannot report an event
    // to an adapter that is being destroyed.
    if (controller_) {
      controller_->setDelegate({});
      controller_->stopRecording();
    }
  }

  // Needs an owning shared_ptr, because shared_from_this throws without one. The other methods use
  // controller_ unchecked and so depend on this having returned true.
  bool attach(const Value& connInfo, const Value& config) {
    controller_ = myTwoWayAudioController::initWithDelegate(
        std::weak_ptr<myTwoWayAudioControllerDelegate>(shared_from_this()), connInfo, config);
    return controller_ != nullptr;
  }

  void setFullDuplex(bool fullDuplex) override { controller_->setFullDuplex(fullDuplex); }
  void startRecording() override {
    Request r(*this);
    controller_->startRecording();
  }
  void stopRecording() override {
    Request r(*this);
    controller_->stopRecording();
  }
  // Events look the delegate up when they are delivered, so one already queued goes to the new
  // delegate, not to the one set when it was raised.
  void setDelegate(std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  void onTwoWayAudioEvent(myTwoWayAudioController&, int64_t event) override {
    const auto e = static_cast<int32_t>(event);
    if (inRequest_ == 0) {
      if (auto d = delegate_.lock()) d->onTwoWayAudioEvent(*this, e);
      return;
    }
    // Reached when startRecording or stopRecording is still on the stack. The weak reference lets
    // the adapter go away while the event waits; the event is then dropped.
    std::weak_ptr<TwoWayAudioAdapter> weak = weak_from_this();
    platform::RunLoop::main().post([weak, e] {
      auto self = weak.lock();
      if (!self) return;
      if (auto d = self->delegate_.lock()) d->onTwoWayAudioEvent(*self, e);
    });
  }

 private:
  // Counts open requests, so a stopRecording made inside a startRecording leaves the count at 1
  // when it ends, not 0. keep is released after the decrement, so the adapter still exists when
  // the count is written.
  struct Request {
    explicit Request(TwoWayAudioAdapter& a) : a(a), keep(a.shared_from_this()) { ++a.inRequest_; }
    ~Request() { --a.inRequest_; }
    TwoWayAudioAdapter& a;
    std::shared_ptr<TwoWayAudioAdapter> keep;
  };

  std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate_;
  std::shared_ptr<myTwoWayAudioController> controller_;
  int inRequest_ = 0;
};

}  // namespace

std::shared_ptr<TSITwoWayAudioController> makeTwoWayAudioController(
    std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate, const Value& connInfo, std::shared_ptr<Value> config) {
  auto adapter = std::make_shared<TwoWayAudioAdapter>(std::move(delegate));
  // A null config is replaced by an empty object, and a refused attach gives the caller null.
  if (!adapter->attach(connInfo, config ? *config : Value::object())) return nullptr;
  return adapter;
}
