/*
 * Turns calls on a central and its peripherals into requests to a Transport, and the radio's
 * reports into delegate callbacks. Requests run on the caller's thread and carry the central's
 * address, which tells the transport who is asking. Reports may come in on another thread, so each
 * is copied into a closure and posted to the main run loop, where the cached peripheral is updated
 * first and the delegate called after. The peripheral map has no lock because only those closures
 * touch it.
 */
#include "platform/ble/Ble.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace platform::ble {

// Changes only the letters a to z, so "a001" becomes "A001" while digits and dashes stay. Short
// and full forms are not converted into each other and compare as different.
std::string normalizeUuid(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool sameUuid(const std::string& a, const std::string& b) {
  return normalizeUuid(a) == normalizeUuid(b);
}

namespace {

// An adapter that is not there.
class NoRadio : public Transport {
 public:
  // Reports the state during attach, so a new central's delegate still gets a state update without
  // a radio.
  void attach(std::weak_ptr<TransportSink> sink) override {
    if (auto s = sink.lock()) s->stateChanged(ManagerState::Unsupported);
  }
  void detach(const TransportSink*) override {}
  ManagerState state() const override { return ManagerState::Unsupported; }
  void startScan(const TransportSink*, const std::vector<std::string>&) override {}
  void stopScan(const TransportSink*) override {}
  void connect(const TransportSink*, const std::string&) override {}
  void disconnect(const TransportSink*, const std::string&) override {}
  void discoverServices(const TransportSink*, const std::string&, const std::vector<std::string>&) override {}
  void discoverCharacteristics(const TransportSink*, const std::string&, const std::string&) override {}
  void read(const TransportSink*, const std::string&, const std::string&, const std::string&) override {}
  void write(const TransportSink*, const std::string&, const std::string&, const std::string&,
             const std::vector<uint8_t>&, bool) override {}
  void readRSSI(const TransportSink*, const std::string&) override {}
};

std::mutex g_mu;
std::shared_ptr<Transport> g_transport;

}  // namespace

// Installs the fallback on first use, so the result is not null. The lock keeps two first callers
// from making one each.
std::shared_ptr<Transport> defaultTransport() {
  std::lock_guard lk(g_mu);
  if (!g_transport) g_transport = std::make_shared<NoRadio>();
  return g_transport;
}

// Affects only centrals made afterwards, since a central keeps the transport it was built with.
// Passing null brings the fallback back on the next defaultTransport() call.
void setDefaultTransport(std::shared_ptr<Transport> transport) {
  std::lock_guard lk(g_mu);
  g_transport = std::move(transport);
}

// ---- Peripheral: requests go to the central's radio.

void Peripheral::discoverServices(const std::vector<std::string>& services) {
  // The peripheral holds its central weakly, because the central owns the peripheral and a strong
  // pointer back would keep both alive. Once the central is gone, requests are dropped without a
  // callback.
  if (auto c = central_.lock()) c->transport().discoverServices(c.get(), id_, services);
}

void Peripheral::discoverCharacteristics(const std::shared_ptr<Service>& service) {
  if (!service) return;
  if (auto c = central_.lock()) c->transport().discoverCharacteristics(c.get(), id_, service->UUID());
}

void Peripheral::readValueForCharacteristic(const std::shared_ptr<Characteristic>& ch) {
  if (!ch) return;
  if (auto c = central_.lock()) c->transport().read(c.get(), id_, ch->serviceUUID(), ch->UUID());
}

void Peripheral::writeValue(const std::vector<uint8_t>& value, const std::shared_ptr<Characteristic>& ch,
                            bool withResponse) {
  if (!ch) return;
  if (auto c = central_.lock()) c->transport().write(c.get(), id_, ch->serviceUUID(), ch->UUID(), value, withResponse);
}

void Peripheral::readRSSI() {
  if (auto c = central_.lock()) c->transport().readRSSI(c.get(), id_);
}

// ---- CentralManager.

std::shared_ptr<CentralManager> CentralManager::create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                       std::shared_ptr<Transport> transport) {
  // Attaching has to wait until the shared_ptr exists: the transport takes a weak pointer to the
  // central and may report its state at once, and onMain() then calls shared_from_this(), which
  // fails inside a constructor.
  auto c = std::make_shared<CentralManager>(Token{}, std::move(delegate), std::move(transport));
  c->transport_->attach(std::static_pointer_cast<TransportSink>(c));
  return c;
}

// A null transport is replaced by the default one, so the other methods use transport_ without
// checking it.
CentralManager::CentralManager(Token, std::weak_ptr<CentralManagerDelegate> delegate,
                               std::shared_ptr<Transport> transport)
    : delegate_(std::move(delegate)), transport_(transport ? std::move(transport) : defaultTransport()) {}

CentralManager::~CentralManager() {
  // Weak pointers to this object have already expired here, so the transport has to find its entry
  // by address. Closures still waiting on the run loop fail to lock and do nothing.
  transport_->detach(this);
}

ManagerState CentralManager::state() const {
  return transport_->state();
}

void CentralManager::scanForPeripheralsWithServices(const std::vector<std::string>& services) {
  // Set before the request, because discovered() drops reports while the flag is off.
  scanning_ = true;
  transport_->startScan(this, services);
}

void CentralManager::stopScan() {
  scanning_ = false;
  transport_->stopScan(this);
}

void CentralManager::connectPeripheral(const std::shared_ptr<Peripheral>& p) {
  // A second call while connecting or connected does nothing, so one attempt sends one request.
  if (!p || p->state_ != PeripheralState::Disconnected) return;
  p->state_ = PeripheralState::Connecting;
  transport_->connect(this, p->identifier());
}

void CentralManager::cancelPeripheralConnection(const std::shared_ptr<Peripheral>& p) {
  // Also cancels an attempt that is still connecting. The state stays Disconnecting until the
  // radio reports the outcome.
  if (!p || p->state_ == PeripheralState::Disconnected) return;
  p->state_ = PeripheralState::Disconnecting;
  transport_->disconnect(this, p->identifier());
}

// Holds the central weakly, so a waiting report doesn't prolong its life. Callers must capture
// their arguments by value, since the references the radio passed end with its call.
void CentralManager::onMain(std::function<void(CentralManager&)> fn) {
  std::weak_ptr<CentralManager> weak = std::static_pointer_cast<CentralManager>(shared_from_this());
  RunLoop::main().post([weak, fn = std::move(fn)] {
    if (auto self = weak.lock()) fn(*self);
  });
}

// Gives one object per identifier, so state, services and delegate carry over from report to
// report. The name counts only when the object is made.
std::shared_ptr<Peripheral> CentralManager::peripheral(const std::string& id, const std::string& name) {
  auto it = peripherals_.find(id);
  if (it != peripherals_.end()) return it->second;
  auto p = std::make_shared<Peripheral>(std::static_pointer_cast<CentralManager>(shared_from_this()), id, name);
  peripherals_[id] = p;
  return p;
}

std::shared_ptr<Service> CentralManager::serviceOf(Peripheral& p, const std::string& uuid) {
  for (const auto& s : p.services_)
    if (sameUuid(s->UUID(), uuid)) return s;
  return nullptr;
}

std::shared_ptr<Characteristic> CentralManager::characteristicOf(Peripheral& p, const std::string& service,
                                                                 const std::string& ch) {
  auto s = serviceOf(p, service);
  if (!s) return nullptr;
  for (const auto& c : s->characteristics_)
    if (sameUuid(c->UUID(), ch)) return c;
  return nullptr;
}

void CentralManager::stateChanged(ManagerState) {
  // The reported value is not passed on: the delegate asks state(), which may already be newer
  // than this report.
  onMain([](CentralManager& self) {
    if (auto d = self.delegate_.lock()) d->centralManagerDidUpdateState(self);
  });
}

void CentralManager::discovered(const std::string& id, const std::string& name, const AdvertisementData& ad, int rssi) {
  onMain([id, name, ad, rssi](CentralManager& self) {
    // Drops advertisements that were still waiting on the run loop when stopScan() was called.
    if (!self.scanning_) return;
    auto p = self.peripheral(id, name);
    if (auto d = self.delegate_.lock()) d->didDiscoverPeripheral(self, p, ad, rssi);
  });
}

void CentralManager::connected(const std::string& id) {
  onMain([id](CentralManager& self) {
    auto p = self.peripheral(id);
    p->state_ = PeripheralState::Connected;
    if (auto d = self.delegate_.lock()) d->didConnectPeripheral(self, p);
  });
}

void CentralManager::connectFailed(const std::string& id, const Error& e) {
  onMain([id, e](CentralManager& self) {
    auto p = self.peripheral(id);
    p->state_ = PeripheralState::Disconnected;
    if (auto d = self.delegate_.lock()) d->didFailToConnectPeripheral(self, p, e);
  });
}

// Services the caller still holds stay valid objects but get no more updates, because lookups go
// through the cleared list. After a reconnect, discovery has to run again.
void CentralManager::disconnected(const std::string& id, const std::optional<Error>& e) {
  onMain([id, e](CentralManager& self) {
    auto p = self.peripheral(id);
    p->state_ = PeripheralState::Disconnected;
    // Discovered attributes belong to one connection.
    p->services_.clear();
    if (auto d = self.delegate_.lock()) d->didDisconnectPeripheral(self, p, e);
  });
}

void CentralManager::servicesDiscovered(const std::string& id, const std::vector<std::string>& services,
                                        const std::optional<Error>& e) {
  // Adds only unknown services, so objects handed out earlier stay current. With A001 known, a
  // report of "a001" and "A002" adds just A002. An error adds nothing but still reaches the
  // delegate.
  onMain([id, services, e](CentralManager& self) {
    auto p = self.peripheral(id);
    if (!e)
      for (const auto& s : services)
        if (!self.serviceOf(*p, s)) p->services_.push_back(std::make_shared<Service>(s));
    if (auto d = p->delegate()) d->didDiscoverServices(*p, e);
  });
}

void CentralManager::characteristicsDiscovered(const std::string& id, const std::string& service,
                                               const std::vector<std::string>& chars, const std::optional<Error>& e) {
  onMain([id, service, chars, e](CentralManager& self) {
    auto p = self.peripheral(id);
    auto s = self.serviceOf(*p, service);
    // The service may be gone if a disconnect was handled first; the report is then dropped
    // without a callback.
    if (!s) return;
    if (!e)
      for (const auto& c : chars)
        if (!self.characteristicOf(*p, service, c))
          s->characteristics_.push_back(std::make_shared<Characteristic>(c, s->UUID()));
    if (auto d = p->delegate()) d->didDiscoverCharacteristicsForService(*p, *s, e);
  });
}

void CentralManager::valueRead(const std::string& id, const std::string& service, const std::string& ch,
                               const std::vector<uint8_t>& value, const std::optional<Error>& e) {
  onMain([id, service, ch, value, e](CentralManager& self) {
    auto p = self.peripheral(id);
    auto c = self.characteristicOf(*p, service, ch);
    if (!c) return;
    // A failed read keeps the earlier value, and the delegate gets the error beside it.
    if (!e) c->value_ = value;
    if (auto d = p->delegate()) d->didUpdateValueForCharacteristic(*p, *c, e);
  });
}

void CentralManager::valueWritten(const std::string& id, const std::string& service, const std::string& ch,
                                  const std::optional<std::vector<uint8_t>>& valueAfter,
                                  const std::optional<Error>& e) {
  onMain([id, service, ch, valueAfter, e](CentralManager& self) {
    auto p = self.peripheral(id);
    auto c = self.characteristicOf(*p, service, ch);
    if (!c) return;
    // Without a value read back, the old one stays although the write succeeded.
    if (!e && valueAfter) c->value_ = *valueAfter;
    if (auto d = p->delegate()) d->didWriteValueForCharacteristic(*p, *c, e);
  });
}

// The strength is not stored on the peripheral; the delegate call is the only place to get it.
void CentralManager::rssiRead(const std::string& id, int rssi, const std::optional<Error>& e) {
  onMain([id, rssi, e](CentralManager& self) {
    auto p = self.peripheral(id);
    if (auto d = p->delegate()) d->didReadRSSI(*p, rssi, e);
  });
}

}  // namespace platform::ble
