#pragma once
// Shared shape of the hub's per-area handlers: each is made with the integrator it calls and
// answers the hub through its own delegate interface. Their operations come with their roads.
#include <memory>

class TessaraServiceIntegrator;

template <class Self, class Delegate>
class HubHandler : public std::enable_shared_from_this<Self> {
 public:
  static std::shared_ptr<Self> initWithTSI(std::shared_ptr<TessaraServiceIntegrator> tsi) {
    auto h = std::make_shared<Self>();
    h->tsi_ = std::move(tsi);
    h->didInitWithTSI();
    return h;
  }
  virtual ~HubHandler() = default;
  void setDelegate(std::weak_ptr<Delegate> d) { delegate_ = std::move(d); }
  std::weak_ptr<Delegate> delegate() const { return delegate_; }
  const std::shared_ptr<TessaraServiceIntegrator>& tsi() const { return tsi_; }

  // What a handler does once it has its integrator.
  virtual void didInitWithTSI() {}

 protected:
  std::shared_ptr<TessaraServiceIntegrator> tsi_;
  std::weak_ptr<Delegate> delegate_;
};
