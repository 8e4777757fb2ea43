// Adapter from the recorder client to the integrator's recorder interface. The client may report
// a failure from inside the request that caused it (a connection that cannot even be started);
// the integrator's contract wants every answer later on the main loop, so such answers are posted.
#include "TSIAdapters_nvr.h"

#include <functional>
#include <vector>

#include "libs/myNUSPNVRModule/myNUSPNVRController.h"
#include "platform/foundation/RunLoop.h"

using platform::Value;

namespace {

// The interface's code for a missing value.
constexpr int32_t kMissingValue = 253;

// Requests go down to controller_ under a Request guard, and answers come back through the
// onNVRController overloads. The inRequest_ count decides whether an answer is passed on at once
// or posted, so a new request method needs the guard as well.
class NUSPNVRAdapter : public TSINVRController,
                       public myNUSPNVRControllerDelegate,
                       public std::enable_shared_from_this<NUSPNVRAdapter> {
 public:
  explicit NUSPNVRAdapter(std::weak_ptr<TSINVRControllerDelegate> delegate) : delegate_(std::move(delegate)) {}
  ~NUSPNVRAdapter() override {
    // controller_ is null when attach failed. The delegate is cleared before the disconnect, so
    // nothing the disconnect reports is sent here.
    if (controller_) {
      controller_->setDelegate({});
      controller_->disconnect();
    }
  }

  // Must run after the adapter is owned by a shared_ptr, since shared_from_this throws otherwise;
  // that is why the constructor does not do it. The request methods use controller_ unchecked, so
  // an adapter whose attach returned false must not be handed out.
  bool attach(const Value& connInfo, const Value& config) {
    controller_ = myNUSPNVRController::initWithDelegate(std::weak_ptr<myNUSPNVRControllerDelegate>(shared_from_this()),
                                                        connInfo, config);
    return controller_ != nullptr;
  }

  int32_t deviceLogin(std::string_view user, std::string_view password) override {
    Request r(*this);
    const int32_t result = controller_->deviceLogin(std::string(user), std::string(password));
    // Only -3 is translated, to 253; every other result passes through unchanged.
    return result == -3 ? kMissingValue : result;
  }
  int32_t playLiveView(uint64_t channel) override {
    Request r(*this);
    return controller_->playLiveView(channel);
  }
  int32_t stopLiveView(uint64_t channel) override {
    Request r(*this);
    return controller_->stopLiveView(channel);
  }
  int32_t controlPTZ(uint64_t channel, int32_t operation) override {
    Request r(*this);
    return controller_->controlPTZ(channel, operation);
  }
  void disconnect() override {
    Request r(*this);
    controller_->disconnect();
  }

  void onNVRController(myNUSPNVRController&, const Value& deviceList) override {
    // The capture holds its own Value because the call may run after the deviceList reference has
    // ended.
    deliver(
        [list = deviceList](TSINVRController& self, TSINVRControllerDelegate& d) { d.onNVRController(self, list); });
  }
  void onNVRController(myNUSPNVRController&, int32_t event, int64_t errorCode) override {
    deliver([event, errorCode](TSINVRController& self, TSINVRControllerDelegate& d) {
      d.onNVRController(self, static_cast<int64_t>(event), errorCode);
    });
  }
  void onNVRController(myNUSPNVRController&, std::span<const uint8_t> video, int16_t videoType, int32_t width,
                       int32_t height) override {
    // Negative sizes become 0 before the change to unsigned; a width of -1 would otherwise turn
    // into 18446744073709551615.
    const uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0;
    const uint64_t h = height > 0 ? static_cast<uint64_t>(height) : 0;
    // Outside a request the frame is forwarded as the client's own span, which spares a copy per
    // frame.
    if (inRequest_ == 0) {
      if (auto d = delegate_.lock()) d->onNVRController(*this, video, videoType, w, h);
      return;
    }
    // A posted frame runs after this callback has returned, when the span may no longer be valid,
    // so the bytes travel in a vector owned by the closure.
    deliver([bytes = std::vector<uint8_t>(video.begin(), video.end()), videoType, w, h](TSINVRController& self,
                                                                                        TSINVRControllerDelegate& d) {
      d.onNVRController(self, std::span<const uint8_t>(bytes), videoType, w, h);
    });
  }
  void onNVRController(myNUSPNVRController&, std::span<const uint8_t> audio,
                       const platform::media::AudioStreamBasicDescription& asbd) override {
    if (inRequest_ == 0) {
      if (auto d = delegate_.lock()) d->onNVRController(*this, audio, asbd);
      return;
    }
    deliver([bytes = std::vector<uint8_t>(audio.begin(), audio.end()), asbd](TSINVRController& self,
                                                                             TSINVRControllerDelegate& d) {
      d.onNVRController(self, std::span<const uint8_t>(bytes), asbd);
    });
  }

 private:
  // Marks a request as running for its scope. A count rather than a flag keeps nested requests
  // right: with two open, the inner one ending leaves 1, and answers are still posted. keep holds
  // the adapter until after the decrement, because members are destroyed after the destructor
  // body, so an owner letting go during the request is harmless.
  struct Request {
    explicit Request(NUSPNVRAdapter& a) : a(a), keep(a.shared_from_this()) { ++a.inRequest_; }
    ~Request() { --a.inRequest_; }
    NUSPNVRAdapter& a;
    std::shared_ptr<NUSPNVRAdapter> keep;
  };

  using Call = std::function<void(TSINVRController&, TSINVRControllerDelegate&)>;
  // With inRequest_ at 0 the call runs immediately. If playLiveView has raised it to 1 and the
  // client reports a failure from inside, the call is queued on the main loop instead. The queued
  // closure holds the adapter weakly, so a waiting answer does not prolong its life, and it is
  // dropped if the adapter or delegate has gone by then.
  void deliver(Call call) {
    if (inRequest_ == 0) {
      if (auto d = delegate_.lock()) call(*this, *d);
      return;
    }
    std::weak_ptr<NUSPNVRAdapter> weak = weak_from_this();
    platform::RunLoop::main().post([weak, call = std::move(call)] {
      auto self = weak.lock();
      if (!self) return;
      if (auto d = self->delegate_.lock()) call(*self, *d);
    });
  }

  std::weak_ptr<TSINVRControllerDelegate> delegate_;
  std::shared_ptr<myNUSPNVRController> controller_;
  // A plain int without locking, so requests and client callbacks have to share one thread.
  int inRequest_ = 0;
};

}  // namespace

std::shared_ptr<TSINVRController> makeNUSPNVRController(std::weak_ptr<TSINVRControllerDelegate> delegate,
                                                        const Value& connInfo, std::shared_ptr<Value> config) {
  auto adapter = std::make_shared<NUSPNVRAdapter>(std::move(delegate));
  // A missing config is passed as an empty object. On failure the adapter is released here with
  // controller_ still null.
  if (!adapter->attach(connInfo, config ? *config : Value::object())) return nullptr;
  return adapter;
}
