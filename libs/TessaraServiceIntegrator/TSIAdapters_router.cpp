// Adapter from the router controller to the integrator's interface: calls go through as they are,
// answers come back naming the adapter, which is what the integrator keeps as the device's
// controller.
#include "TSIAdapters_router.h"

#include <utility>

#include "libs/tessaraRouterModule/tessaraRouterController.h"

namespace {

// Answers are forwarded within the controller's own callback and never queued, so a receiver can
// be called before the request that caused the answer has returned.
class TSIRouterAdapter final : public TSIRouterController,
                               public tessaraRouterControllerDelegate,
                               public std::enable_shared_from_this<TSIRouterAdapter> {
 public:
  explicit TSIRouterAdapter(std::weak_ptr<TSIRouterControllerDelegate> delegate) : delegate_(std::move(delegate)) {}
  ~TSIRouterAdapter() override {
    // Null when start failed, in which case there is nothing to detach or disconnect.
    if (!controller_) return;
    controller_->setDelegate({});
    controller_->disconnect();
  }
  bool start(const platform::Value& connInfo, const platform::Value& config) {
    // weak_from_this gives an empty pointer if no shared_ptr owns the adapter yet, and the
    // controller would then have nobody to answer. start therefore has to follow make_shared.
    controller_ = tessaraRouterController::initWithDelegate(
        std::weak_ptr<tessaraRouterControllerDelegate>(weak_from_this()), connInfo, config);
    return controller_ != nullptr;
  }

  // The forwards use controller_ without a check; they rely on the factory handing out only
  // adapters whose start succeeded.
  void getConfig(int64_t funcID) override { controller_->getConfig(funcID); }
  void setConfig(int64_t funcID, const platform::Value& settings) override { controller_->setConfig(funcID, settings); }
  void applySettingAndReboot() override { controller_->applySettingAndReboot(); }
  void cleanSetting() override { controller_->cleanSetting(); }
  void disconnect() override { controller_->disconnect(); }

  void onRouterController(tessaraRouterController&, int64_t funcID, const platform::Value& data) override {
    // The locked pointer keeps the receiver alive until the call returns; once the receiver has
    // gone, the answer is dropped.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto keep = shared_from_this();  // the receiver may tear the device down during the call
    delegate->onRouterController(*this, funcID, data);
  }
  void onRouterController(tessaraRouterController&, int64_t configType, int64_t funcID, int64_t event,
                          int64_t errorCode) override {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // If this turns out to be the last reference, the destructor runs as this method returns,
    // still inside the controller's callback.
    auto keep = shared_from_this();
    delegate->onRouterController(*this, configType, funcID, event, errorCode);
  }

 private:
  std::weak_ptr<TSIRouterControllerDelegate> delegate_;
  std::shared_ptr<tessaraRouterController> controller_;
};

}  // namespace

decltype(TSIModuleFactories::routerController) makeRouterControllerFactory() {
  return [](std::weak_ptr<TSIRouterControllerDelegate> delegate, const platform::Value& connInfo,
            std::shared_ptr<platform::Value> config) -> std::shared_ptr<TSIRouterController> {
    auto adapter = std::make_shared<TSIRouterAdapter>(std::move(delegate));
    // An absent config becomes an empty object. When start refuses, the caller gets null and the
    // new adapter is destroyed on return.
    if (!adapter->start(connInfo, config ? *config : platform::Value::object())) return nullptr;
    return adapter;
  };
}
