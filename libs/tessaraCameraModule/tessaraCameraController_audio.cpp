// Audio: the camera's audio configuration, the family's audio stream through a stream parser, and
// the sound-level stream.
#include <cctype>
#include <string>

#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"

using platform::Value;

namespace {
constexpr uint64_t kParserBodyCapacity = 0x200000;

// One row per camera family: the two stream paths, the parser type handed to makeParser and the
// buffer size handed to the connection.
struct AudioPaths {
  const char* digest;
  const char* plain;
  int64_t parserType;
  uint64_t bufferSize;
};

// Ganto has no case of its own and takes the default row. Z17 has the same path twice, so the
// digest choice leaves its URL unchanged.
AudioPaths audioPathsOf(tessaraCameraController::Family family) {
  switch (family) {
    case tessaraCameraController::Family::Orvel:
      return {"/dgaudio.cgi", "/audio.cgi", 2, 1024};
    case tessaraCameraController::Family::Tavra:
      return {"/av2/ACAS-ULAW.cgi", "/audio/ACAS-ULAW.cgi", 0, 512};
    case tessaraCameraController::Family::Z17:
      return {"/GetStream.cgi?Audio=0", "/GetStream.cgi?Audio=0", 3, 1024};
    default:
      return {"/av2/ACAS.cgi", "/audio/ACAS.cgi", 0, 512};
  }
}
}  // namespace

// A non-empty aURL_ means the stream was opened before, so the configuration read is skipped. The
// URL is still built anew from the current address.
void tessaraCameraController::getAudioStream() {
  if (!aURL_.empty()) {
    getAudioStreamWithDigest(true);
    return;
  }
  // Reset here and not in requestAudioConfig, so a repeat that enters there keeps its count.
  audioConfigRetries_ = 0;
  requestAudioConfig();
}

void tessaraCameraController::requestAudioConfig() {
  switch (family_) {
    case Family::Orvel:
      issueRequest(Slot::AudioInfo, "/audiocfg.cgi", 1024);
      break;
    case Family::Z17:
      // The channel's stream information already said whether it carries audio.
      if (bKethAudio_) getAudioStreamWithDigest(false);
      // No request goes out for this family, so the result is reported at once, in the same form
      // onAudioConfigReply uses.
      setConfig("AUDIO", Value{{"Audio_Enable", bKethAudio_ ? "1" : "0"}});
      setConfig("TYPE", "AUDIO");
      myDelegateSendEvent(kEventAudioConfig);
      break;
    default:
      issueRequest(Slot::AudioInfo, "/config/mic.cgi", 1024);
      break;
  }
}

// The first line that starts with one of the three keys decides and later lines are ignored;
// without such a line audio counts as off. "enable=yes" gives the value "yes", compared as "YES",
// so the result is true.
bool tessaraCameraController::parseAudioProfile(std::span<const uint8_t> reply) {
  const std::string text(reply.begin(), reply.end());
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (line.starts_with("Audio=") || line.starts_with("enable=") || line.starts_with("AudioEnable=")) {
      std::string_view value = line.substr(line.find('=') + 1);
      // A second "=" ends the value: "Audio=1=x" is read as "1".
      if (auto eq = value.find('='); eq != std::string_view::npos) value = value.substr(0, eq);
      std::string upper;
      for (char ch : value) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return value == "1" || upper == "YES" || upper == "Y";
    }
    if (end == text.size()) break;
    start = end + 2;
  }
  return false;
}

void tessaraCameraController::onAudioConfigReply(std::span<const uint8_t> body) {
  audioConfigRetries_ = 0;
  const bool enabled = parseAudioProfile(body);
  // Opening the stream before the event is sent means that "_aurl" is already in the dictionary
  // when the delegate hears of the audio.
  if (enabled) getAudioStreamWithDigest(true);
  setConfig("AUDIO", Value{{"Audio_Enable", enabled ? "1" : "0"}});
  setConfig("TYPE", "AUDIO");
  myDelegateSendEvent(kEventAudioConfig);
}

void tessaraCameraController::getAudioStreamWithDigest(bool digest) {
  bDigestA_ = digest;
  const AudioPaths paths = audioPathsOf(family_);
  aURL_ = getURL(digest ? paths.digest : paths.plain, false);
  setConfig("_aurl", aURL_);
  auto& m = slot(Slot::AudioStream);
  if (!m) m = makeModule();
  m->setIsSetupLoggingActivate(isSetupLoggingActivate_);
  // The local copy keeps the module alive through connectWithURL even if a callback empties the
  // slot meanwhile; m is just a reference into the slot array.
  auto keep = m;
  keep->connectWithURL(aURL_, kRequestTimeout, "admin", devicePassword_, paths.bufferSize, 3, "get", std::nullopt);
  if (!audioStreamParser_) audioStreamParser_ = makeParser(paths.parserType);
}

void tessaraCameraController::disconnectAudioStream() {
  // The configuration request is dropped too, since its late answer would open the stream again.
  dropSlot(Slot::AudioInfo, true);
  dropSlot(Slot::AudioStream, true);
  // A delegate may call this while it handles an audio block, with the parser still on the stack,
  // so the parser is retired and not destroyed here.
  retire(std::move(audioStreamParser_));
  audioStreamParser_.reset();
}

void tessaraCameraController::onAudioBuffer(myBuffer& buffer) {
  // The copy holds the parser during bufferProcess, even if the delegate disconnects the audio
  // from inside it.
  if (auto parser = audioStreamParser_) {
    parser->bufferProcess(buffer);
  } else {
    // With no parser the bytes are marked as read, so they do not pile up in the buffer.
    buffer.setReadIndex(buffer.writeIndex());
  }
}

void tessaraCameraController::onAudioBody(myBuffer& body) {
  if (auto delegate = myDelegate_.lock()) delegate->onCameraController(*this, body.unread(), asbd_);
}

// ---- sound level ----

void tessaraCameraController::getSoundDBStream() {
  if (!soundDBStreamConnection_)
    soundDBStreamConnection_ =
        mySoundDBStreaming::initWithDelegate(std::weak_ptr<mySoundDBStreamingDelegate>(shared_from_this()));
  const std::string path = family_ == Family::Orvel ? "/dgsounddb.cgi" : "/dev2/dgsounddb.cgi";
  soundDBStreamConnection_->setIsSetupLoggingActivate(isSetupLoggingActivate_);
  soundDBStreamConnection_->setDeviceKey(strCurrentTessaraNO_);
  soundDBStreamConnection_->connectWithURL(getURL(path, false), kRequestTimeout, "admin", devicePassword_);
}

void tessaraCameraController::disconnectSoundDBStream() {
  // The member is emptied before disconnect() runs, so an event raised during that call fails the
  // identity check in onSoundDBStreaming.
  if (auto stream = std::move(soundDBStreamConnection_)) {
    stream->disconnect();
    retire(std::move(stream));
  }
  soundDBStreamConnection_.reset();
}

void tessaraCameraController::onSoundDBStreaming(mySoundDBStreaming& stream, int64_t event, uint64_t db) {
  if (controllerState_ == kStateTerminating) return;
  // The lock yields null once the controller's destruction has begun, where shared_from_this()
  // would throw.
  auto self = weak_from_this().lock();
  if (!self) return;
  CallbackScope scope(std::move(self));
  if (&stream != soundDBStreamConnection_.get()) return;
  if (isSetupLoggingActivate_) {
    if (event == 1 || event == 2) {
      setupLog(3, "event=" + std::to_string(event) + ", dB=" + std::to_string(db));
    } else if (event == 0) {
      setupLog(4, "");
    }
  }
  setConfig("DB", db);
  // Event 2 is reported as a level; any other code goes out as ended, though "DB" is updated in
  // both cases.
  myDelegateSendEvent(event == 2 ? kEventSoundLevel : kEventSoundLevelEnded);
}
