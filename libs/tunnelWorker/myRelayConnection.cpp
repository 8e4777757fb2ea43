/*
 * Opens relay tunnels: asks a device's signalling server for a relay, starts a tunnel client from
 * the reply, polls it until it is up, then maps the wanted services to local ports and reports
 * them. One record per device and tunnel index carries relayState through triggered, creating and
 * ready. Failures go to resetErrorStateTryAgain, which frees the client and triggers again until
 * the tries are used up. Records and lists have no lock and belong to the main thread; the
 * blocking client start runs on jobs_ with copied data and posts its result back.
 */
#include "myRelayConnection.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "libs/tunnel/tsa.h"
#include "myDebugPrint.h"
#include "myUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace {
constexpr uint64_t kTraceBitMyRelayConnection = 0x200;
constexpr uint64_t kLevelErrorMyRelayConnection = 1;
constexpr uint64_t kLevelWarningMyRelayConnection = 2;
constexpr double kPollSeconds = 0.1;
constexpr double kSwitchToHttpRelaySeconds = 7.0;
constexpr uint64_t kCapsHttpRelay = 0x10;
// Compared with bits 8 to 15 of what tsa_get_status returns.
constexpr int kClientReady = 2;

double nowSeconds() {
  return platform::monotonicSeconds();
}

// Field i of a trigger reply: at most 127 characters, leading quotes skipped, cut at the next quote.
std::string replyField(const std::vector<std::string>& fields, size_t i) {
  // A reply that is too short gives empty fields: missing ports then take their defaults, while
  // missing ids fail the validation.
  if (i >= fields.size()) return {};
  std::string f = fields[i].substr(0, 127);
  size_t from = 0;
  while (from < f.size() && f[from] == '"') ++from;
  // For the field "abc" with its quotes, from is 1 and to is 4, which leaves abc. Without a
  // closing quote the rest is kept, and a field of nothing but quotes becomes empty.
  const size_t to = f.find('"', from);
  return f.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Empty fields are kept, so "a,,b" gives three entries and the fixed positions read by
// onTriggerReply do not shift.
std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(',', from);
    out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// An address the look-up finds; run on the worker queue, never on the main thread.
bool resolvable(const std::string& host) {
  if (host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &res);
  const bool found = rc == 0 && res != nullptr;
  if (res) ::freeaddrinfo(res);
  return found;
}

// A status of 0x0203 gives 2; the low byte 3 is read separately as the error code. A negative
// status counts as 0, so it is never taken for a ready client.
int clientStatusOf(int status) {
  return status < 0 ? 0 : (status >> 8) & 0xFF;
}
}  // namespace

// A client start as the worker queue runs it: everything copied, nothing shared with the main thread.
struct myRelayConnection::StartJob {
  std::string bid, did, host;
  uint16_t ctrlPort = 0, dataPort = 0, caps = 0;
  // Empty when the reply had no token; the client is then created with a null key.
  std::optional<std::array<uint8_t, 16>> key;
  int type = 2;                // 2 TCP relay, 1 HTTP relay
  bool checkHost = false;      // look the relay host up first
  bool fallbackPorts = false;  // try 443/80 when the reply's ports are refused
};

// The -1 defaults make a step that was not reached read as failed; with hostValid false, neither
// creating nor starting was tried.
struct myRelayConnection::StartResult {
  bool hostValid = true;
  int created = -1;
  int started = -1;
  int type = 2;
  // Names the client this start made, even if the record has since been replaced or given another
  // id.
  std::string bid;
};

std::shared_ptr<myRelayConnection> myRelayConnection::initWithDelegate(
    std::weak_ptr<myRelayConnectionDelegate> delegate, uint64_t maxTunnels) {
  return std::make_shared<myRelayConnection>(Token{}, std::move(delegate), maxTunnels);
}

// A maximum of 0 is raised to 1, so that maxTunnels_ - 1 in recordForAnswer cannot wrap around.
myRelayConnection::myRelayConnection(Token, std::weak_ptr<myRelayConnectionDelegate> delegate, uint64_t maxTunnels)
    : myDelegate_(std::move(delegate)),
      mySignalingConn_(mySignalingConnection::initData()),
      maxTunnels_(maxTunnels == 0 ? 1 : maxTunnels),
      jobs_(std::make_unique<platform::DispatchQueue>("relay.clientstart")) {
  // Remembered so that the destructor calls tsa_uninit only for an init that succeeded.
  tsaReady_ = tsa_init(4, 32768, 262144) == 0;
}

myRelayConnection::~myRelayConnection() {
  // Starts still queued finish first; then every client this connection made is freed, also when
  // another user keeps the library itself running.
  jobs_.reset();
  // These starts have run, but their results were not handled: the posted callbacks can no longer
  // lock their weak reference. Their clients are known only by these ids.
  for (const auto& id : pendingJobIds_) tsa_free_clnt(id.c_str());
  for (auto& [key, r] : deviceUsingRelayList_)
    if (!r->relayBID.empty()) tsa_free_clnt(r->relayBID.c_str());
  for (auto* t :
       {&checkTunnelStatusTimer_, &keepAliveTunnelTimer_, &keepAliveSignalTimer_, &checkCreatedTunnelStatusTimer_})
    if (*t) (*t)->invalidate();
  checkTunnelStatusArray_.clear();
  keepAliveTunnelArray_.clear();
  deviceUsingRelayList_.clear();
  // Comes last because the tsa_free_clnt calls above still need the library.
  if (tsaReady_) tsa_uninit();
}

std::string myRelayConnection::keyFor(const std::string& tessaraNo, uint64_t index) {
  return tessaraNo + ":" + std::to_string(index);
}

myRelayConnection::Record myRelayConnection::find(const std::string& tessaraNo, uint64_t index) const {
  auto it = deviceUsingRelayList_.find(keyFor(tessaraNo, index));
  return it == deviceUsingRelayList_.end() ? nullptr : it->second;
}

// The pointer does not keep the record alive; it must not be held beyond the record's removal from
// the list.
const relayConnMappingData* myRelayConnection::record(const std::string& tessaraNo, uint64_t tunnelIndex) const {
  return find(tessaraNo, tunnelIndex).get();
}

bool myRelayConnection::supervisionTimersRunning() const {
  return keepAliveTunnelTimer_ || keepAliveSignalTimer_ || checkCreatedTunnelStatusTimer_;
}

std::array<uint8_t, 16> myRelayConnection::md5Hash(const std::string& a, const std::string& b) {
  return mySignalingConnection::md5Hash(a, b);
}

// inputST receives pointers into the record, not copies, so the record must stay alive and
// unchanged while inputST is in use. The worker queue therefore fills its own structure from a
// StartJob.
void myRelayConnection::setupTsaInputCB(const relayConnMappingData& record, tsa_input_cb_t& inputST,
                                        uint64_t setCtrlPort, uint64_t setDataPort) const {
  inputST.myid = record.relayBID.c_str();
  inputST.peerid = record.relayDID.c_str();
  inputST.role = TUNNEL_ROLE_CLIENT;
  inputST.host = record.relaySerAddr.c_str();
  inputST.ctrl_port = static_cast<uint16_t>(setCtrlPort);
  inputST.data_port = static_cast<uint16_t>(setDataPort);
  inputST.capability = static_cast<uint16_t>(record.deviceCaps & 0xFFFF);
  inputST.tunnel_key = record.tunnelKey ? record.tunnelKey->data() : nullptr;
}

// ---- trigger ----

int myRelayConnection::triggerRelayTunnel(const std::string& tessaraNo, uint64_t tunnelIndex,
                                          const std::string& authKey, int64_t servcTypes, uint64_t localHttpPort,
                                          uint64_t localShareHttpPort, uint64_t localShareHttpsPort,
                                          uint64_t localSLiveviewHttpPort, uint64_t localSLiveviewHttpsPort,
                                          uint64_t localShareCheckHttpPort, uint64_t deviceCapability,
                                          const std::string& sigServer, int retryCount) {
  // The log shows only whether a key was given, not the key.
  if (tessaraNo.empty() || authKey.empty() || sigServer.empty()) {
    myDebugPrint(kLevelErrorMyRelayConnection, "The MUST info (No:%s, AuthKey:%s, ServerAddr:%s, Caps:%d) doesn't provided.\n",
                 tessaraNo.c_str(), authKey.empty() ? "(null)" : "XXX", sigServer.c_str(),
                 static_cast<int>(deviceCapability));
    return -1;
  }
  const std::string key = keyFor(tessaraNo, tunnelIndex);
  if (auto old = find(tessaraNo, tunnelIndex)) {
    // A state of 0 or more means the tunnel is being made or in use, and a second trigger is
    // refused. A negative state marks a failed one, which is cleared away and replaced below.
    if (old->relayState >= 0) {
      myDebugPrint(kTraceBitMyRelayConnection, "Notice!! relayConnMappingData(No=%s) exist in deviceUsingRelayList\n",
                   tessaraNo.c_str());
      return -5;
    }
    myDebugPrint(kLevelWarningMyRelayConnection, "Warning!! relayConn of no=%s met some problems, restart relay connection\n",
                 tessaraNo.c_str());
    // A lost tunnel left for replacement still holds its client and its relay channel.
    leaveLists(old);
    freeClient(old);
    signalSynMode_ = false;
    processSignalCleanCHReq(*old);
    // A start still queued for the old record will later find the new one under this key. Its job
    // number does not match there, so onClientStarted treats the result as disowned.
    deviceUsingRelayList_.erase(key);
    stopSupervisionIfIdle();
  }
  retryCount_ = retryCount;
  auto r = std::make_shared<relayConnMappingData>();
  r->tessaraNo = tessaraNo;
  r->authKey = authKey;
  r->sigSerAddr = sigServer;
  r->servcTypes = servcTypes;
  r->localHttpPort = localHttpPort;
  r->localShareHttpPort = localShareHttpPort;
  r->localShareHttpsPort = localShareHttpsPort;
  r->localSLiveviewHttpPort = localSLiveviewHttpPort;
  r->localSLiveviewHttpsPort = localSLiveviewHttpsPort;
  r->localShareCheckHttpPort = localShareCheckHttpPort;
  r->deviceCaps = deviceCapability;
  r->tunnelIndex = tunnelIndex;
  r->relayState = kStateCreated;
  // Listed before the trigger goes out, because recordForAnswer finds the waiting record only
  // through this map.
  deviceUsingRelayList_[key] = r;
  sendTrigger(r);
  return 0;
}

void myRelayConnection::sendTrigger(const Record& r) {
  const std::string parameter = "no=" + r->tessaraNo + "&caps=" + std::to_string(r->deviceCaps);
  myDebugPrint(kTraceBitMyRelayConnection, "TSSMW parameters %s\n", parameter.c_str());
  const int rc =
      mySignalingConn_->sendReqToSignalSev(weak_from_this(), parameter, r->tessaraNo, r->authKey, 1, r->sigSerAddr);
  if (rc != 0) {
    r->relayState = kStateRelayError;
    r->errorCode = kErrNotSent;
    resetErrorStateTryAgain(r);
    // Falling through would overwrite the state the retry has left, for example after it gave the
    // tunnel up.
    return;
  }
  r->relayState = kStateTriggered;
}

// An answer names the device but no tunnel index, so the lowest index still waiting for a trigger
// reply gets it. With two tunnels, index 0 ready and index 1 triggered, that is index 1. If none
// is waiting, the record of the highest index is returned, which may be null.
myRelayConnection::Record myRelayConnection::recordForAnswer(const std::string& tessaraNo) const {
  for (uint64_t i = 0; i < maxTunnels_; ++i)
    if (auto r = find(tessaraNo, i); r && r->relayState == kStateTriggered) return r;
  return find(tessaraNo, maxTunnels_ - 1);
}

void myRelayConnection::onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo,
                                              const std::optional<std::string>& body) {
  // Handling the answer can reach the delegate, which may release the last outside reference to
  // this object.
  auto keep = shared_from_this();
  Record r = recordForAnswer(tessaraNo);
  if (!body) {
    myDebugPrint(kLevelWarningMyRelayConnection, "No response for No:%s. Maybe decode error!\n", tessaraNo.c_str());
    return;
  }
  if (!r) return;
  // Acted on only while a trigger is waiting, so a "FAIL" to a keep-alive or clean-up request does
  // not tear down a tunnel that is up.
  if (*body == "FAIL" && r->relayState == kStateTriggered) {
    myDebugPrint(kLevelWarningMyRelayConnection, "Response \"FAIL\" Stage at %ld\n", static_cast<long>(r->relayState));
    r->errorCode = kErrFail;
    r->relayState = kStateRelayError;
    resetErrorStateTryAgain(r);
    return;
  }
  // Trigger, keep-alive and clean-up answers arrive through the same callback; the record's state
  // decides which of them this one is taken for.
  switch (r->relayState) {
    case kStateTriggered:
      onTriggerReply(r, body);
      break;
    case kStateReady:
      myDebugPrint(kTraceBitMyRelayConnection, "Response of keep-alive for Signal is %s\n", body->c_str());
      break;
    case kStateReleased:
      myDebugPrint(kTraceBitMyRelayConnection, "Response of Clean CH is %s\n", body->c_str());
      break;
    default:
      break;
  }
}

void myRelayConnection::onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo, int64_t event,
                                              const platform::net::UrlError& errorInfo) {
  auto keep = shared_from_this();
  myDebugPrint(kLevelWarningMyRelayConnection, "Send or Receive message of TSMP encountered error! event:%ld %s",
               static_cast<long>(event), errorInfo.description.c_str());
  Record r = recordForAnswer(tessaraNo);
  // A transport error restarts only a waiting trigger; for a record in another state it is just
  // logged.
  if (!r || r->relayState != kStateTriggered) return;
  r->errorCode = kErrTransport;
  r->relayState = kStateRelayError;
  resetErrorStateTryAgain(r);
}

int myRelayConnection::onTriggerReply(const Record& r, const std::optional<std::string>& reply) {
  if (!reply || !r) {
    myDebugPrint(kLevelErrorMyRelayConnection, "The MUST info (responseString:%s connmappingdata:%p) doesn't provided.\n",
                 reply ? "(set)" : "(null)", static_cast<void*>(r.get()));
    return -1;
  }
  const std::string& text = *reply;
  myDebugPrint(kTraceBitMyRelayConnection, "%p ## Init1 response=[%zu bytes], time=%ld\n", static_cast<void*>(this), text.size(),
               static_cast<long>(nowSeconds()));
  // An error reply needs both the leading minus and an exclamation mark: "-2!" gives
  // kStateServerFull and "-3!" gives kStateNotDelivered. These refusals use up tries like other
  // failures.
  if (text.starts_with("-") && text.find('!') != std::string::npos) {
    if (text.starts_with("-1")) {
      myDebugPrint(kLevelErrorMyRelayConnection, "%p ## Error: Relay connection full\n", static_cast<void*>(this));
      r->relayState = kStateConnectionFull;
    } else if (text.starts_with("-2")) {
      myDebugPrint(kLevelErrorMyRelayConnection, "%p ## Error: Relay server full loading\n", static_cast<void*>(this));
      r->relayState = kStateServerFull;
    } else {
      myDebugPrint(kLevelErrorMyRelayConnection, "%p ## Error: TSSMW trigger command can't send to device\n", static_cast<void*>(this));
      r->relayState = kStateNotDelivered;
    }
    resetErrorStateTryAgain(r);
    return -3;
  }
  // Fields 0 and 1 are not read. The reply x,y,host,did,bid,0,0,tok gives ports 2047 and 2048 and
  // a key hashed from authKey and tok.
  const auto fields = splitCommas(text);
  r->relaySerAddr = replyField(fields, 2);
  r->relayDID = replyField(fields, 3);
  r->relayBID = replyField(fields, 4);
  // A negative port is raised to 0 and so gets the default below; cast directly, it would become a
  // huge unsigned number.
  r->ctrlPort = static_cast<uint64_t>(std::max<int64_t>(0, platform::intValueOf(replyField(fields, 5))));
  r->dataPort = static_cast<uint64_t>(std::max<int64_t>(0, platform::intValueOf(replyField(fields, 6))));
  r->authToken = replyField(fields, 7);
  // The record is reused for retries, so a key from an earlier reply must not survive into one
  // that has no token.
  r->tunnelKey.reset();
  if (!r->authToken.empty()) r->tunnelKey = md5Hash(r->authKey, r->authToken);
  if (r->ctrlPort == 0) r->ctrlPort = 2047;
  if (r->dataPort == 0) r->dataPort = 2048;
  // The relay's ids name its client in the library and go into its packets: both must look like ids,
  // and the ports like ports, before anything is created from them.
  const bool idsValid = myUtils::isTessaraBID(r->relayBID) && myUtils::isTessaraDID(r->relayDID) &&
                        r->relayBID.size() <= 32 && r->relayDID.size() <= 32 && !r->relaySerAddr.empty() &&
                        r->relaySerAddr.size() <= 64 && r->ctrlPort <= 65535 && r->dataPort <= 65535;
  if (!idsValid) {
    myDebugPrint(kLevelErrorMyRelayConnection, "%p ## Error: Relay error at relayState(%ld)!!\n", static_cast<void*>(this),
                 static_cast<long>(r->relayState));
    r->relayState = kStateRelayError;
    r->errorCode = kErrBadReply;
    resetErrorStateTryAgain(r);
    return -3;
  }
  // onClientStarted accepts the result only in this state. If the state changes while the job is
  // waiting, the client it makes is treated as disowned.
  r->relayState = kStateCreating;
  // The relay host's look-up (and its validity) is decided on the worker queue.
  startClient(r, false);
  return 0;
}

// ---- tunnel client creation ----

void myRelayConnection::startClient(const Record& r, bool viaHttpRelay) {
  auto job = std::make_shared<StartJob>();
  job->bid = r->relayBID;
  job->did = r->relayDID;
  job->host = r->relaySerAddr;
  job->ctrlPort = static_cast<uint16_t>(r->ctrlPort);
  job->dataPort = static_cast<uint16_t>(r->dataPort);
  job->caps = static_cast<uint16_t>(r->deviceCaps & 0xFFFF);
  job->key = r->tunnelKey;
  job->type = viaHttpRelay ? 1 : 2;
  // The HTTP start follows a TCP start with the same host, which has already passed the look-up,
  // so it neither checks again nor tries other ports.
  job->checkHost = !viaHttpRelay;
  job->fallbackPorts = !viaHttpRelay;
  // For the HTTP relay, checkTunnelStatus has already set the type to 1 before calling.
  if (!viaHttpRelay) r->tunnelServcType = 2;
  // Ties the coming result to this start: if a newer start replaces the number, the older result
  // no longer matches.
  r->pendingJob = ++nextJob_;
  // The id stays listed until its result is handled. The destructor frees the clients still
  // listed, and a disowned result leaves a client alone while another start with its id is listed.
  pendingJobIds_.insert(job->bid);
  const std::string key = keyFor(r->tessaraNo, r->tunnelIndex);
  const uint64_t id = r->pendingJob;
  std::weak_ptr<myRelayConnection> weak = weak_from_this();
  // The job holds only a weak reference and touches no member, so a queued start does not keep
  // this object alive.
  jobs_->async([job, key, id, weak] {
    StartResult res;
    res.type = job->type;
    res.bid = job->bid;
    if (job->checkHost && !resolvable(job->host)) {
      res.hostValid = false;
    } else {
      // The pointers set here lead into job, which the lambda owns, so they stay valid through
      // both create attempts and the start.
      tsa_input_cb_t in;
      in.myid = job->bid.c_str();
      in.peerid = job->did.c_str();
      in.role = TUNNEL_ROLE_CLIENT;
      in.host = job->host.c_str();
      in.ctrl_port = job->ctrlPort;
      in.data_port = job->dataPort;
      in.capability = job->caps;
      in.tunnel_key = job->key ? job->key->data() : nullptr;
      res.created = tsa_create_clnt(&in);
      if (res.created != 0 && job->fallbackPorts) {
        in.ctrl_port = 443;
        in.data_port = 80;
        res.created = tsa_create_clnt(&in);
      }
      // Starting resolves the relay host again: it blocks, so it stays here too.
      if (res.created == 0) res.started = tsa_start(job->bid.c_str(), job->type);
    }
    // Records may be touched only on the main thread, so the result travels there by value.
    platform::RunLoop::main().post([weak, key, id, res] {
      if (auto self = weak.lock()) self->onClientStarted(key, id, res);
    });
  });
}

void myRelayConnection::onClientStarted(const std::string& key, uint64_t job, const StartResult& res) {
  auto keep = shared_from_this();
  // Must happen before the inUse test below, which would otherwise count this very start as
  // another user of the id.
  if (auto jt = pendingJobIds_.find(res.bid); jt != pendingJobIds_.end()) pendingJobIds_.erase(jt);
  auto it = deviceUsingRelayList_.find(key);
  Record r = it == deviceUsingRelayList_.end() ? nullptr : it->second;
  // Example: the record was started again as job 5 while job 4 was running. The result of job 4
  // finds pendingJob 5 and is discarded, and pendingJob stays 5 for the newer start.
  if (!r || r->pendingJob != job || r->relayState != kStateCreating) {
    if (r && r->pendingJob == job) r->pendingJob = 0;
    // The tunnel was stopped, found lost or replaced meanwhile: the client this start made belongs
    // to nobody, unless a live tunnel uses the same id.
    bool inUse = pendingJobIds_.count(res.bid) != 0;
    // The record itself is skipped; a newer start of its own with the same id is already counted
    // through pendingJobIds_.
    for (const auto& [k, other] : deviceUsingRelayList_)
      inUse = inUse || (other != r && other->relayBID == res.bid && other->relayState >= 0);
    if (res.created == 0 && !inUse) tsa_free_clnt(res.bid.c_str());
    return;
  }
  r->pendingJob = 0;
  // Tested before created, which is also -1 when the look-up failed; the other order would report
  // a failed tunnel instead of a bad reply.
  if (!res.hostValid) {
    myDebugPrint(kLevelErrorMyRelayConnection, "%p ## Error: Relay error at relayState(%ld)!!\n", static_cast<void*>(this),
                 static_cast<long>(r->relayState));
    r->relayState = kStateRelayError;
    r->errorCode = kErrBadReply;
    resetErrorStateTryAgain(r);
    return;
  }
  if (res.created != 0) {
    myDebugPrint(kLevelErrorMyRelayConnection, "Error on tsa_create_clnt(), result: %d\n", res.created);
    r->relayState = kStateTunnelFailed;
    resetErrorStateTryAgain(r);
    return;
  }
  // The client exists at this point although it did not start; the retry frees it through
  // freeClient.
  if (res.started != 0) {
    myDebugPrint(kLevelErrorMyRelayConnection, "tsa_start(%s) type(%d) port(%d), result: %d\n", r->relayBID.c_str(), res.type,
                 static_cast<int>(r->ctrlPort), res.started);
    r->relayState = kStateTunnelFailed;
    resetErrorStateTryAgain(r);
    return;
  }
  myDebugPrint(kTraceBitMyRelayConnection, "tsa_start(%s) type(%d) port(%d) start\n", r->relayBID.c_str(), res.type,
               static_cast<int>(r->ctrlPort));
  // Starts the clock for the switch to the HTTP relay, which applies to TCP starts only.
  if (res.type == 2) r->tunnelCreateTime = nowSeconds();
  checkTunnelStatusArray_.push_back(r);
  // One timer polls for every record in the list. The first record creates it, and
  // checkTunnelStatus drops it once the list is empty.
  if (!checkTunnelStatusTimer_) {
    std::weak_ptr<myRelayConnection> weak = weak_from_this();
    checkTunnelStatusTimer_ = platform::Timer::scheduled(
        kPollSeconds, true,
        [weak](platform::Timer&) {
          if (auto self = weak.lock()) self->checkTunnelStatus();
        },
        weak);
  }
}

void myRelayConnection::checkTunnelStatus() {
  auto keep = shared_from_this();
  const double t = nowSeconds();
  // The loop works on a copy because its body and the delegate's callbacks can change the real
  // list; the copy also keeps the records alive.
  const auto list = checkTunnelStatusArray_;
  for (const Record& r : list) {
    // An earlier step of this same round may have removed the record, and its client must then not
    // be polled any more.
    if (std::find(checkTunnelStatusArray_.begin(), checkTunnelStatusArray_.end(), r) == checkTunnelStatusArray_.end())
      continue;
    const int status = tsa_get_status(r->relayBID.c_str());
    const int client = clientStatusOf(status);
    // The low byte of the status is passed on as the error code: 0x0105 gives 5, a negative status
    // gives 0.
    r->errorCode = status < 0 ? 0 : (status & 0xFF);
    myDebugPrint(kTraceBitMyRelayConnection, "BID[%s] , DID[%s] , Type[%lx] , ret_status[%x]", r->relayBID.c_str(), r->relayDID.c_str(),
                 static_cast<unsigned long>(r->tunnelServcType), static_cast<unsigned>(status));
    if (client == kClientReady) {
      // Taken off before the ports are mapped: a failure there leads to a new start, and
      // onClientStarted would then list the record twice.
      std::erase(checkTunnelStatusArray_, r);
      if (addPortToTunnel(r) != 0) {
        r->relayState = kStateTunnelFailed;
        resetErrorStateTryAgain(r);
        continue;
      }
      // Reached only when addPortToTunnel succeeded; the reports it sent for single services still
      // carried the earlier state.
      r->relayState = kStateReady;
      keepAliveTunnelArray_.push_back(r);
      startSupervision();
      continue;
    }
    // A client made at 100.0 and still not ready at 107.2 has waited 7.2 seconds and is switched,
    // provided the device's capability bits allow it. The type set to 1 below keeps this condition
    // from holding again for the same start.
    if (r->tunnelServcType == 2 && (r->deviceCaps & kCapsHttpRelay) != 0 &&
        t - r->tunnelCreateTime > kSwitchToHttpRelaySeconds) {
      // The TCP relay did not come up in time: try the HTTP relay once, in its place.
      r->tunnelServcType = 1;
      // relayState stays kStateCreating, so onClientStarted accepts the second start and puts the
      // record back on this list.
      std::erase(checkTunnelStatusArray_, r);
      startClient(r, true);
    }
  }
  if (checkTunnelStatusArray_.empty() && checkTunnelStatusTimer_) {
    checkTunnelStatusTimer_->invalidate();
    checkTunnelStatusTimer_.reset();
  }
}

int myRelayConnection::addPortToTunnel(const Record& r) {
  const char* id = r->relayBID.c_str();
  // A working copy, because bits are cleared in r->servcTypes during the loop.
  int64_t bits = r->servcTypes;
  while (bits != 0) {
    // Takes the lowest set bit: 6 gives 2 and leaves 4, which the next round takes.
    const int64_t bit = bits & -bits;
    bits &= bits - 1;
    uint64_t dport = 0;
    switch (bit) {
      case 1:
        dport = r->localHttpPort;
        break;
      case 2:
        dport = 443;
        break;
      case 4:
        dport = 5150;
        break;
      case 8:
        dport = 5160;
        break;
      case 16:
        dport = r->localShareHttpPort;
        break;
      case 32:
        dport = r->localShareHttpsPort;
        break;
      case 64:
        dport = r->localSLiveviewHttpPort;
        break;
      case 128:
        dport = r->localSLiveviewHttpsPort;
        break;
      case 256:
        dport = r->localShareCheckHttpPort;
        break;
      default:
        // Goes on with the while loop: an unknown bit is passed over, gets no report and stays set
        // in servcTypes.
        continue;
    }
    const int port16 = static_cast<int>(dport & 0xFFFF);
    // Asks for an existing mapping first and adds one only if there is none, at most twice. The
    // outcome of adding is judged by asking again, and a negative answer is turned into 0 before
    // the unsigned port check.
    int lport = tsa_get_dest_port(id, port16);
    if (!myUtils::isValidPort(lport < 0 ? 0 : static_cast<uint64_t>(lport))) {
      tsa_add_dest_port(id, port16);
      lport = tsa_get_dest_port(id, port16);
      myDebugPrint(kTraceBitMyRelayConnection, "Get %s target Tunnel Port(%d) status again I\n", id, port16);
    }
    if (!myUtils::isValidPort(lport < 0 ? 0 : static_cast<uint64_t>(lport))) {
      tsa_add_dest_port(id, port16);
      lport = tsa_get_dest_port(id, port16);
      myDebugPrint(kTraceBitMyRelayConnection, "Get %s target Tunnel Port(%d) status again II\n", id, port16);
    }
    if (!myUtils::isValidPort(lport < 0 ? 0 : static_cast<uint64_t>(lport))) {
      myDebugPrint(kLevelErrorMyRelayConnection, "Add %s target Tunnel Port(%d) failed!!\n", id, port16);
      return -4;
    }
    // What remains set in servcTypes is what has not been mapped yet.
    r->servcTypes &= ~bit;
    report(r, true, bit, static_cast<uint64_t>(lport));
    // A mapped port counts as success, so the next failure is counted from 1 again.
    r->tryTimes = 0;
    // Keeps the first port mapped, the one of the lowest service bit, unless an earlier one is
    // already stored.
    if (r->tunnelPort == 0) r->tunnelPort = static_cast<uint64_t>(lport);
  }
  return 0;
}

// Counts a failure and asks for a new relay. The first and second failure in a row trigger again;
// the third makes tryTimes 3, stops the tunnel and returns -2. A trigger that cannot be sent
// counts as a further failure and goes round at once, without waiting. Callers return straight
// afterwards, since the state has been settled here.
int myRelayConnection::resetErrorStateTryAgain(const Record& r) {
  for (;;) {
    r->tryTimes += 1;
    myDebugPrint(kTraceBitMyRelayConnection, "No:%s connmappingdata.errorTimes %d\n", r->tessaraNo.c_str(),
                 static_cast<int>(r->tryTimes));
    if (r->tryTimes > 2) {
      myDebugPrint(kLevelErrorMyRelayConnection, "Create relay connection(%s) 3 times error...state:%ld\n", r->tessaraNo.c_str(),
                   static_cast<long>(r->relayState));
      stopRelayTunnel(r->tessaraNo, false);
      return -2;
    }
    // The old client must be freed now: the next reply overwrites relayBID, and its id would be
    // lost.
    freeClient(r);
    signalSynMode_ = false;
    processSignalCleanCHReq(*r);
    const std::string parameter = "no=" + r->tessaraNo + "&caps=" + std::to_string(r->deviceCaps);
    if (mySignalingConn_->sendReqToSignalSev(weak_from_this(), parameter, r->tessaraNo, r->authKey, 1, r->sigSerAddr) ==
        0) {
      // Set after a successful send, so that recordForAnswer gives the coming reply to this
      // record.
      r->relayState = kStateTriggered;
      return 0;
    }
  }
}

// The delegate is held weakly; if it is gone, the result is dropped. It runs inside this call and
// may call back into this object, so callers must expect the lists to have changed afterwards.
void myRelayConnection::report(const Record& r, bool available, int64_t servc, uint64_t port) {
  if (auto d = myDelegate_.lock())
    d->onRelayConnResult(*this, r->tessaraNo, r->tunnelIndex, available, servc, port, r->relayState, r->errorCode);
}

void myRelayConnection::freeClient(const Record& r) {
  // The id is empty until a trigger reply has been read; a record that failed earlier has no
  // client to free.
  if (r->relayBID.empty()) return;
  myDebugPrint(kTraceBitMyRelayConnection, "tsa_free_clnt : %s\n", r->relayBID.c_str());
  tsa_free_clnt(r->relayBID.c_str());
}
