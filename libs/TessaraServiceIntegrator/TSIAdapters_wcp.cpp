// Adapter from the discovery controller to the integrator's interface. The controller shares its
// records (shared pointers, an access-point list of mixed entries); the interface hands records by
// value, so the facade never holds on to the controller's objects.
#include "TSIAdapters_wcp.h"

#include <utility>

namespace {

// Picks the conversion by the type held in result; event matters only for a WCPResultList. The
// pointer form of any_cast gives null on a mismatch instead of throwing, and it matches exact
// types only, so a new payload type from the controller needs its own branch or it passes through
// unconverted.
std::any convert(int64_t event, const std::any& result) {
  if (const auto* list = std::any_cast<WCPDeviceList>(&result)) {
    std::vector<deviceWCPInfo> out;
    // Null entries are skipped: a list of three with one null gives a vector of two. An empty list
    // still yields an empty vector, not an empty any.
    for (const auto& d : *list)
      if (d) out.push_back(*d);
    return out;
  }
  // A null record becomes an empty any, so receivers must test for a value before casting.
  if (const auto* r = std::any_cast<std::shared_ptr<tessaraInfo>>(&result)) return *r ? std::any(**r) : std::any();
  if (const auto* r = std::any_cast<std::shared_ptr<deviceNetInfo>>(&result)) return *r ? std::any(**r) : std::any();
  if (const auto* list = std::any_cast<WCPResultList>(&result)) {
    // The same list type serves both outcomes of an access-point search, so the event code has to
    // tell them apart.
    if (event == TSIWCPControllerDelegate::WCP_EVENT_SEARCH_AP_SUCCESS) {
      std::vector<wirelessAPInfo> out;
      // Entries of another type and null pointers are passed over: a list holding a text, one
      // access point and one null pointer gives a vector of one.
      for (const auto& e : *list)
        if (const auto* ap = std::any_cast<std::shared_ptr<wirelessAPInfo>>(&e); ap && *ap) out.push_back(**ap);
      return out;
    }
    // A failed search names its device by the MAC text the list carries.
    TSIWCPFailedAPSearch out;
    // Takes only the std::string entries, so the result is empty when the list carries no text.
    for (const auto& e : *list)
      if (const auto* mac = std::any_cast<std::string>(&e)) out.push_back(*mac);
    return out;
  }
  return result;  // a MAC text, or nothing
}

// Requests are forwarded with their texts copied into strings, and their int32_t results return
// unchanged. Events come back through onWCPEvent, which runs the payload through convert before
// the integrator sees it.
class TSIWCPAdapter final : public TSIWCPController,
                            public tessaraWCPDelegate,
                            public std::enable_shared_from_this<TSIWCPAdapter> {
 public:
  explicit TSIWCPAdapter(std::weak_ptr<TSIWCPControllerDelegate> delegate) : delegate_(std::move(delegate)) {}
  ~TSIWCPAdapter() override {
    // A failed start leaves this null. Otherwise the delegate is cleared first, so the disconnect
    // cannot report back here.
    if (!controller_) return;
    controller_->setDelegate({});
    controller_->disconnect();
  }
  // Call once a shared_ptr owns the adapter; before that, weak_from_this is empty and events would
  // have no receiver. The methods below use controller_ unchecked, so they need this to have
  // succeeded.
  bool start(const tessaraWCPTransport& transport) {
    controller_ =
        tessaraWCPController::initWithDelegate(std::weak_ptr<tessaraWCPDelegate>(weak_from_this()), transport);
    return controller_ != nullptr;
  }

  // Only the adapter's own target changes; the controller keeps reporting to the adapter, and the
  // next event goes to the new delegate.
  void setDelegate(std::weak_ptr<TSIWCPControllerDelegate> delegate) override { delegate_ = std::move(delegate); }
  void disconnect() override { controller_->disconnect(); }
  void setIsSetupLoggingActivate(bool on) override { controller_->setIsSetupLoggingActivate(on); }
  int32_t discovery(double interval, bool checkPW, bool wishOneTarget, bool realTimeReply,
                    std::string_view filterMAC) override {
    // The interface writes no filter as an empty text, while the controller takes an optional: an
    // empty filterMAC becomes nullopt, and any other text is passed as a string.
    return controller_->discovery(interval, checkPW, wishOneTarget, realTimeReply,
                                  filterMAC.empty() ? std::nullopt : std::optional<std::string>(filterMAC));
  }
  int32_t getDeviceToken(std::string_view mac, std::string_view model, std::string_view pw) override {
    return controller_->getDeviceToken(s(mac), s(model), s(pw));
  }
  int32_t forceDeviceAgentRestart(std::string_view mac, std::string_view model, std::string_view pw,
                                  bool newToken) override {
    return controller_->forceDeviceAgentRestart(s(mac), s(model), s(pw), newToken);
  }
  int32_t setDeviceRegister(std::string_view mac, std::string_view model, std::string_view pw,
                            bool registered) override {
    return controller_->setDeviceRegister(s(mac), s(model), s(pw), registered);
  }
  int32_t checkDeviceNetwork(std::string_view mac, std::string_view model) override {
    return controller_->checkDeviceNetwork(s(mac), s(model));
  }
  int32_t setDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                           const deviceNetInfo* settings) override {
    // Null settings stay null for the controller; otherwise a record made from the caller's
    // pointer is passed.
    return controller_->setDeviceNetwork(s(mac), s(model), s(pw),
                                         settings ? deviceNetInfo::initWithNetInfo(settings) : nullptr);
  }
  int32_t searchAP(std::string_view mac, std::string_view model, std::string_view pw, double resTime) override {
    return controller_->searchAP(s(mac), s(model), s(pw), resTime);
  }
  int32_t checkDevicePW(std::string_view mac, std::string_view model, std::string_view pw) override {
    return controller_->checkDevicePW(s(mac), s(model), s(pw));
  }
  int32_t setDevicePassword(std::string_view mac, std::string_view model, std::string_view pw,
                            std::string_view newPW) override {
    return controller_->setDevicePassword(s(mac), s(model), s(pw), s(newPW));
  }
  int32_t checkDeviceInternet(std::string_view mac, std::string_view model, std::string_view pw,
                              uint64_t timeoutSeconds) override {
    return controller_->checkDeviceInternet(s(mac), s(model), s(pw), timeoutSeconds);
  }
  int32_t restartDeviceHTTPNetwork(std::string_view mac, std::string_view model, std::string_view pw, bool restartHTTP,
                                   bool restartNet) override {
    return controller_->restartDeviceHTTPNetwork(s(mac), s(model), s(pw), restartHTTP, restartNet);
  }

  void onWCPEvent(tessaraWCPController&, int32_t event, const std::any& result) override {
    // The lookup comes before the conversion, so no records are copied when nobody is listening.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto keep = shared_from_this();  // the receiver may drop us during the call
    // convert yields a temporary that lasts until the call returns; a receiver that needs the
    // payload longer must copy it.
    delegate->onWCPEvent(*this, event, convert(event, result));
  }

 private:
  // A string_view need not end in a zero byte or outlive its source, so the text is copied into a
  // string that lasts at least through the call.
  static std::string s(std::string_view v) { return std::string(v); }

  std::weak_ptr<TSIWCPControllerDelegate> delegate_;
  std::shared_ptr<tessaraWCPController> controller_;
};

}  // namespace

decltype(TSIModuleFactories::wcpController) makeWCPControllerFactory(tessaraWCPTransport transport) {
  // The closure owns the transport and passes it by const reference, so each controller made by
  // this factory starts from the same settings.
  return [transport = std::move(transport)](
             std::weak_ptr<TSIWCPControllerDelegate> delegate) -> std::shared_ptr<TSIWCPController> {
    auto adapter = std::make_shared<TSIWCPAdapter>(std::move(delegate));
    // When start fails, the adapter is destroyed on return and its destructor finds no controller
    // to disconnect.
    if (!adapter->start(transport)) return nullptr;
    return adapter;
  };
}
