/*
 * Answers each request by checking links_ and the peripheral objects at once, then queueing the
 * outcome through later, so the report arrives as a separate step on the loop. A central must
 * attach first: requests whose sink is not found in centrals_ end without a report. Connecting
 * records the peripheral's owner in links_, and the GATT requests get an error unless that entry
 * names the caller. The shared lists have no lock, so calls must come from the main loop's thread,
 * where the queued reports also run.
 */
#include "platform/ble/SimulatedRadio.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform::ble {

namespace {
Error notConnected() {
  return {ErrorCode::NotConnected, "The peripheral is not connected."};
}
}  // namespace

std::shared_ptr<SimulatedRadio> SimulatedRadio::create(double latencySeconds) {
  return std::make_shared<SimulatedRadio>(Token{}, latencySeconds);
}

void SimulatedRadio::later(double extra, std::function<void()> fn) {
  std::weak_ptr<SimulatedRadio> weak = weak_from_this();
  // A negative extra counts as zero. With the default latency of 0.01 s, an answer delayed by 2 s
  // is scheduled 2.01 s ahead.
  RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(latency_ + std::max(0.0, extra))),
      [weak, fn = std::move(fn)] {
        if (weak.lock()) fn();
      });
}

// Turns the caller's raw pointer into an owning one by matching it against the attached sinks,
// without dereferencing it. Null means the sink has gone or was never attached.
std::shared_ptr<TransportSink> SimulatedRadio::sinkOf(const TransportSink* s) const {
  for (const auto& c : centrals_)
    if (auto l = c.sink.lock(); l && l.get() == s) return l;
  return nullptr;
}

std::shared_ptr<SimulatedPeripheral> SimulatedRadio::find(const std::string& id) const {
  for (const auto& p : peripherals_)
    if (p->identifier() == id) return p;
  return nullptr;
}

bool SimulatedRadio::linked(const TransportSink* sink, const std::string& id) const {
  auto it = links_.find(id);
  // The find is part of the check so that callers can dereference find(id) without a test of their
  // own once this has returned true.
  return it != links_.end() && it->second == sink && find(id) != nullptr;
}

bool SimulatedRadio::isConnected(const std::string& id) const {
  return links_.count(id) > 0;
}

void SimulatedRadio::attach(std::weak_ptr<TransportSink> sink) {
  centrals_.push_back({sink, false, {}});
  // The state is read when the report runs, so a setState made in the meantime is what the new
  // central hears. Using this is tied to the check in later that the radio still exists.
  later(0, [sink, this] {
    if (auto s = sink.lock()) s->stateChanged(state_);
  });
}

void SimulatedRadio::detach(const TransportSink* sink) {
  centrals_.erase(std::remove_if(centrals_.begin(), centrals_.end(),
                                 [&](const Central& c) {
                                   auto l = c.sink.lock();
                                   // A sink already being destroyed can no longer be locked, so
                                   // expired entries are dropped along with the one named. Links
                                   // are matched by address alone and need no lock.
                                   return !l || l.get() == sink;
                                 }),
                  centrals_.end());
  for (auto it = links_.begin(); it != links_.end();) it = it->second == sink ? links_.erase(it) : std::next(it);
}

void SimulatedRadio::addPeripheral(std::shared_ptr<SimulatedPeripheral> p) {
  peripherals_.push_back(p);
  // A central that is already scanning hears of the newcomer without starting its scan again.
  for (const auto& c : centrals_)
    if (c.scanning) advertise(p, c);
}

void SimulatedRadio::readvertise() {
  for (const auto& c : centrals_)
    if (c.scanning)
      for (const auto& p : peripherals_) advertise(p, c);
}

void SimulatedRadio::removeAllPeripherals() {
  // Devices that leave end their links as they go.
  std::vector<std::string> linked;
  // The ids are copied first because dropConnection erases from links_, which would invalidate the
  // loop's iterator. The peripherals are cleared last so that dropConnection can still find each
  // one and tell it that the link ended.
  for (const auto& [id, sink] : links_) linked.push_back(id);
  for (const auto& id : linked) dropConnection(id);
  peripherals_.clear();
}

void SimulatedRadio::setState(ManagerState s) {
  state_ = s;
  if (s != ManagerState::PoweredOn) {
    // The adapter going away ends every link.
    for (const auto& [id, sink] : links_)
      if (auto l = sinkOf(sink))
        later(0, [l, id = id] { l->disconnected(id, Error{ErrorCode::PeripheralDisconnected, "adapter off"}); });
    links_.clear();
  }
  for (const auto& c : centrals_)
    if (auto l = c.sink.lock()) later(0, [l, s] { l->stateChanged(s); });
}

void SimulatedRadio::advertise(const std::shared_ptr<SimulatedPeripheral>& p, const Central& c) {
  if (state_ != ManagerState::PoweredOn) return;
  const auto ad = p->advertisement();
  // An empty filter takes every device; otherwise one shared service is enough. A filter of {A}
  // accepts an advertisement listing {B, A}.
  bool wanted = c.filter.empty();
  for (const auto& f : c.filter)
    for (const auto& s : ad.serviceUUIDs) wanted = wanted || sameUuid(f, s);
  if (!wanted) return;
  std::weak_ptr<TransportSink> sink = c.sink;
  // Name, signal strength and advertisement are captured now, so the report describes the device
  // as it was when it advertised, even if it is removed before delivery.
  const std::string id = p->identifier(), name = p->name();
  const int rssi = p->rssi();
  later(0, [sink, id, name, ad, rssi] {
    if (auto s = sink.lock()) s->discovered(id, name, ad, rssi);
  });
}

void SimulatedRadio::startScan(const TransportSink* sink, const std::vector<std::string>& services) {
  for (auto& c : centrals_) {
    auto l = c.sink.lock();
    if (!l || l.get() != sink) continue;
    c.scanning = true;
    // A repeated call replaces the earlier filter and reports the matching peripherals again.
    c.filter = services;
    for (const auto& p : peripherals_) advertise(p, c);
  }
}

void SimulatedRadio::stopScan(const TransportSink* sink) {
  for (auto& c : centrals_)
    if (auto l = c.sink.lock(); l && l.get() == sink) c.scanning = false;
}

void SimulatedRadio::connect(const TransportSink* sink, const std::string& id) {
  ++requests_;
  auto l = sinkOf(sink);
  auto p = find(id);
  if (!l) return;
  if (!p || state_ != ManagerState::PoweredOn) {
    later(0, [l, id] { l->connectFailed(id, {ErrorCode::ConnectionFailed, "Peripheral not in range."}); });
    return;
  }
  // The peripheral is asked only once it is known to be present and the adapter is on; a refusal
  // leaves links_ untouched.
  if (auto refused = p->acceptConnection()) {
    later(0, [l, id, e = *refused] { l->connectFailed(id, e); });
    return;
  }
  // The link counts from here, before the connected report is delivered, so isConnected is already
  // true during the latency.
  links_[id] = sink;
  p->connectionChanged(true);
  later(0, [l, id] { l->connected(id); });
}

void SimulatedRadio::disconnect(const TransportSink* sink, const std::string& id) {
  ++requests_;
  auto l = sinkOf(sink);
  if (!l) return;
  if (linked(sink, id)) {
    links_.erase(id);
    if (auto p = find(id)) p->connectionChanged(false);
  }
  // Reported even when there was no link to end. The absent error marks a requested disconnection,
  // unlike the one dropConnection sends.
  later(0, [l, id] { l->disconnected(id, std::nullopt); });
}

void SimulatedRadio::dropConnection(const std::string& id) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  auto l = sinkOf(it->second);
  // Erased before the peripheral is told, so a callback that asks isConnected already gets false.
  // The sink was looked up beforehand because the erased entry held its key.
  links_.erase(it);
  if (auto p = find(id)) p->connectionChanged(false);
  if (l)
    later(0, [l, id] {
      l->disconnected(id, Error{ErrorCode::PeripheralDisconnected, "The peripheral disconnected."});
    });
}

void SimulatedRadio::discoverServices(const TransportSink* sink, const std::string& id,
                                      const std::vector<std::string>& filter) {
  ++requests_;
  auto l = sinkOf(sink);
  if (!l) return;
  if (!linked(sink, id)) {
    later(0, [l, id] { l->servicesDiscovered(id, {}, notConnected()); });
    return;
  }
  std::vector<std::string> out;
  for (const auto& s : find(id)->services()) {
    bool wanted = filter.empty();
    for (const auto& f : filter) wanted = wanted || sameUuid(f, s.uuid);
    if (wanted) out.push_back(s.uuid);
  }
  later(0, [l, id, out] { l->servicesDiscovered(id, out, std::nullopt); });
}

void SimulatedRadio::discoverCharacteristics(const TransportSink* sink, const std::string& id,
                                             const std::string& service) {
  ++requests_;
  auto l = sinkOf(sink);
  if (!l) return;
  if (!linked(sink, id)) {
    later(0, [l, id, service] { l->characteristicsDiscovered(id, service, {}, notConnected()); });
    return;
  }
  // A service the peripheral does not have gives an empty list with no error.
  std::vector<std::string> out;
  for (const auto& s : find(id)->services())
    if (sameUuid(s.uuid, service)) out = s.characteristics;
  later(0, [l, id, service, out] { l->characteristicsDiscovered(id, service, out, std::nullopt); });
}

void SimulatedRadio::read(const TransportSink* sink, const std::string& id, const std::string& service,
                          const std::string& ch) {
  ++requests_;
  auto l = sinkOf(sink);
  if (!l) return;
  if (!linked(sink, id)) {
    later(0, [l, id, service, ch] { l->valueRead(id, service, ch, {}, notConnected()); });
    return;
  }
  // The peripheral is asked immediately and only its answer waits, so the value is the one held at
  // the time of the request.
  const auto a = find(id)->read(service, ch);
  std::weak_ptr<SimulatedRadio> weak = weak_from_this();
  later(a.delaySeconds, [weak, sink, l, id, service, ch, a] {
    auto self = weak.lock();
    // A link that ended meanwhile loses the answer, as the air would.
    if (!self || !self->linked(sink, id)) return;
    l->valueRead(id, service, ch, a.value, a.error);
  });
}

void SimulatedRadio::write(const TransportSink* sink, const std::string& id, const std::string& service,
                           const std::string& ch, const std::vector<uint8_t>& value, bool withResponse) {
  ++requests_;
  auto l = sinkOf(sink);
  if (!l) return;
  if (!linked(sink, id)) {
    // A write without response fails silently when there is no link, since its caller expects no
    // report of either outcome.
    if (withResponse)
      later(0, [l, id, service, ch] { l->valueWritten(id, service, ch, std::nullopt, notConnected()); });
    return;
  }
  auto p = find(id);
  // The value reaches the peripheral in both modes; without a response, the outcome is discarded
  // on the next line.
  const auto a = p->write(service, ch, value);
  if (!withResponse) return;
  std::weak_ptr<SimulatedRadio> weak = weak_from_this();
  later(a.delaySeconds, [weak, sink, l, p, id, service, ch, a] {
    auto self = weak.lock();
    if (!self || !self->linked(sink, id)) return;
    if (a.error) {
      l->valueWritten(id, service, ch, std::nullopt, a.error);
      return;
    }
    // The read back happens at delivery, so it shows any change made since the write. If it fails,
    // the write is still reported as successful, only without a value. Capturing p keeps the
    // peripheral alive until then.
    const auto back = p->read(service, ch);
    l->valueWritten(id, service, ch, back.error ? std::nullopt : std::optional(back.value), std::nullopt);
  });
}

void SimulatedRadio::readRSSI(const TransportSink* sink, const std::string& id) {
  ++requests_;
  auto l = sinkOf(sink);
  if (!l) return;
  auto p = find(id);
  // Needs the peripheral to be present but not linked. An unknown id reports 0 together with the
  // error, so the error must be checked before the number.
  const int rssi = p ? p->rssi() : 0;
  later(0, [l, id, rssi, ok = p != nullptr] {
    l->rssiRead(id, rssi, ok ? std::nullopt : std::optional<Error>(notConnected()));
  });
}

}  // namespace platform::ble
