/*
 * Simulates a camera on two HTTP servers, one plain and one with TLS, that share a single Content.
 * Test code fills Content through the setters under its mutex. A request handler copies what it
 * needs under the same mutex, lets go of it and then writes to the client, so a slow client does
 * not block a setter. The media handlers frame their data into units and pass them to
 * sendFrames(), which applies rounds, pauses and faults. A change therefore reaches later
 * requests, not the data of a stream already running.
 */
#include "peers/camera/CameraPeer.h"

#include <map>

#include "peers/camera/CameraMedia.h"

namespace tessara::peers {

using camera::acsAudioHeader;
using camera::acsVideoHeader;
using camera::kethHeader;
using camera::kethSystemHeader;
using camera::wavHeader;

// Everything the handlers serve, guarded by mu. Handlers on both servers hold it through the same
// shared_ptr, so the two ports show the same content.
struct CameraPeer::Content {
  std::mutex mu;
  std::string streamInfo;
  std::map<int, std::string> channelInfo;
  std::vector<std::string> jpegParts;
  int jpegRounds = 1;
  std::vector<Frame> h264;
  std::function<std::vector<Frame>()> h264Source;  // made on first use, then dropped
  int h264Rounds = 1;
  // The H.264 units, made from the source the first time; the caller holds `mu`.
  const std::vector<Frame>& h264Locked() {
    // The source runs with mu held, so it must not call a setter of the same peer, which would
    // lock mu again. A client that asks meanwhile waits and then finds the frames ready. If the
    // source throws, it stays set and the next H.264 request tries again.
    if (h264Source) {
      h264 = h264Source();
      h264Source = nullptr;
    }
    return h264;
  }
  std::string snapshot;
  std::string audioConfig = "enable=yes\r\n";
  std::string audio;
  size_t audioBlock = 512;
  int audioRounds = 1;
  std::vector<std::string> soundChunks;
  std::vector<std::string> notifyChunks;
  StreamFault fault;
  // Streams cut so far under the current fault, counted over both ports.
  int cutsDone = 0;
  std::chrono::milliseconds interval{0};
};

namespace {
// Counts a running stream handler for openStreams().
struct StreamCount {
  // The matching decrement sits in the destructor, so each early return of a handler is counted
  // out too.
  explicit StreamCount(std::atomic<int>& c) : count(c) { ++count; }
  ~StreamCount() { --count; }
  std::atomic<int>& count;
};
}  // namespace

// The second server differs in its tls option alone; install() gives both the same handlers,
// account and password.
CameraPeer::CameraPeer(Options options) : options_(std::move(options)), content_(std::make_shared<Content>()) {
  http_ = std::make_unique<HttpPeer>();
  HttpPeer::Options tls;
  tls.tls = true;
  https_ = std::make_unique<HttpPeer>(tls);
  install(*http_);
  install(*https_);
}

CameraPeer::~CameraPeer() {
  // Stop both servers first: their handler threads use the content and this object.
  https_->stop();
  http_->stop();
}

platform::Value CameraPeer::connInfo() const {
  platform::Value features = platform::Value::array();
  features.push_back(options_.family);
  for (const auto& f : options_.extraFeatures) features.push_back(f);
  return platform::Value{
      {"HTTP", {{"servip", "127.0.0.1"}, {"servport", std::to_string(http_->port())}}},
      {"HTTPS", {{"servip", "127.0.0.1"}, {"servport", std::to_string(https_->port())}}},
      {"PASSWORD", options_.password},
      {"FEATURE", features},
      {"MODEL", "SIM-" + options_.family},
  };
}

void CameraPeer::setStreamInfo(std::string text) {
  std::lock_guard lock(content_->mu);
  content_->streamInfo = std::move(text);
}
void CameraPeer::setChannelInfo(int channel, std::string text) {
  std::lock_guard lock(content_->mu);
  content_->channelInfo[channel] = std::move(text);
}
void CameraPeer::setJpegFrames(std::vector<std::string> parts, int rounds) {
  std::lock_guard lock(content_->mu);
  content_->jpegParts = std::move(parts);
  content_->jpegRounds = rounds;
}
void CameraPeer::setH264Frames(std::vector<Frame> frames, int rounds) {
  std::lock_guard lock(content_->mu);
  content_->h264 = std::move(frames);
  // Drops a source set earlier; otherwise the next request would run it and overwrite these
  // frames.
  content_->h264Source = nullptr;
  content_->h264Rounds = rounds;
}
void CameraPeer::setH264FrameSource(std::function<std::vector<Frame>()> make, int rounds) {
  std::lock_guard lock(content_->mu);
  // The old frames go at once, and the next H.264 request fills the vector from the new source.
  content_->h264.clear();
  content_->h264Source = std::move(make);
  content_->h264Rounds = rounds;
}
void CameraPeer::setSnapshot(std::string jpeg) {
  std::lock_guard lock(content_->mu);
  content_->snapshot = std::move(jpeg);
}
void CameraPeer::setAudioConfig(std::string text) {
  std::lock_guard lock(content_->mu);
  content_->audioConfig = std::move(text);
}
void CameraPeer::setAudio(std::string samples, size_t blockSize, int rounds) {
  std::lock_guard lock(content_->mu);
  content_->audio = std::move(samples);
  // A block size of 0 would keep the block loops in the handlers from ever advancing.
  content_->audioBlock = blockSize == 0 ? 512 : blockSize;
  content_->audioRounds = rounds;
}
void CameraPeer::setSoundLevelChunks(std::vector<std::string> chunks) {
  std::lock_guard lock(content_->mu);
  content_->soundChunks = std::move(chunks);
}
void CameraPeer::setNotifyChunks(std::vector<std::string> chunks) {
  std::lock_guard lock(content_->mu);
  content_->notifyChunks = std::move(chunks);
}
void CameraPeer::setStreamFault(StreamFault fault) {
  std::lock_guard lock(content_->mu);
  content_->fault = fault;
  // A new fault starts with its full allowance of cuts.
  content_->cutsDone = 0;
}
void CameraPeer::setFrameInterval(std::chrono::milliseconds interval) {
  std::lock_guard lock(content_->mu);
  content_->interval = interval;
}

size_t CameraPeer::requestCount(std::string_view path) const {
  size_t n = 0;
  // Adds up both ports. The path must match exactly, without a query or prefix match.
  for (const HttpPeer* peer : {http_.get(), https_.get()})
    for (const auto& r : peer->requests()) n += (r.path == path && r.authorized) ? 1 : 0;
  return n;
}

// Sends units (already framed) as the body of a stream, honouring the fault; returns false when
// the client went away.
bool CameraPeer::sendFrames(HttpExchange& ex, const std::vector<std::string>& units, int rounds, bool multipart,
                            const std::string& boundary) {
  // Fault and pause are read once, so a change made during a stream applies to streams that start
  // later.
  StreamFault fault;
  std::chrono::milliseconds interval;
  {
    std::lock_guard lock(content_->mu);
    fault = content_->fault;
    interval = content_->interval;
  }
  // Counts units across rounds: with 3 units a round and closeAfterFrames = 5, the stream ends
  // after the second unit of round two. The default of -1 never equals the count, which switches a
  // fault off.
  int sent = 0;
  for (int round = 0; rounds == 0 || round < rounds; ++round) {
    // With no units and rounds == 0 the outer loop would otherwise spin for ever.
    if (units.empty()) break;
    for (const auto& unit : units) {
      // The faults are checked before a unit is written, so a number equal to the total of units
      // has no effect: after the last one the loop just ends. A clean close returns true, and the
      // multipart callers then still write the closing boundary.
      if (sent == fault.closeAfterFrames) {
        ex.closeAfter();
        return true;
      }
      if (sent == fault.stallAfterFrames) {
        ex.stall(std::chrono::seconds(30));
        return false;
      }
      // takeCut() is asked when the count matches and not before, so a stream that ends earlier
      // uses up no cut. With cutAfterFrames = 2 the client gets two whole units and half of the
      // third.
      if (sent == fault.cutAfterFrames && takeCut(fault)) {
        ex.write(std::string_view(unit).substr(0, unit.size() / 2));
        ex.abort();
        return false;
      }
      const bool ok = multipart ? ex.writePart(boundary, "image/jpeg", unit) : ex.write(unit);
      if (!ok) return false;
      ++sent;
      if (interval.count() > 0 && !ex.sleepFor(interval)) return false;
      // With rounds == 0 the stream has no end of its own: it runs until this check, a failed
      // write, an interrupted pause or a fault ends it.
      if (ex.stopping() || ex.clientGone()) return false;
    }
  }
  return true;
}

// Checks and counts under one lock, so streams running side by side cannot both take the last cut.
// cutStreams = 1 cuts the first stream to get here and lets later ones run whole; a negative value
// sets no limit.
bool CameraPeer::takeCut(const StreamFault& fault) {
  std::lock_guard lock(content_->mu);
  if (fault.cutStreams >= 0 && content_->cutsDone >= fault.cutStreams) return false;
  ++content_->cutsDone;
  return true;
}

// Registers the handlers on one server. They keep the content alive through their copy of the
// shared_ptr, while the stream handlers also use this object for its counters, which is why the
// destructor has to stop the servers.
void CameraPeer::install(HttpPeer& peer) {
  peer.requireAuth(options_.auth, "admin", options_.password);
  const std::string family = options_.family;
  auto content = content_;

  // Makes a handler for one text field, chosen by a member pointer. The field is read when a
  // request comes, so later setter calls show.
  auto text = [content](std::string Content::*field) {
    return [content, field](HttpExchange& ex) {
      std::string body;
      {
        std::lock_guard lock(content->mu);
        body = (*content).*field;
      }
      ex.respond(200, body, "text/plain");
    };
  };
  peer.handle("/config/stream_info.cgi", text(&Content::streamInfo));
  peer.handle("/audiocfg.cgi", text(&Content::audioConfig));
  peer.handle("/config/mic.cgi", text(&Content::audioConfig));
  peer.handle("/GetName.cgi", [](HttpExchange& ex) { ex.respond(200, "name=SimCam\r\n"); });
  peer.handle("/GetMultimedia.cgi", [content](HttpExchange& ex) {
    // No CH parameter means channel 0. A channel that was not set answers 200 with an empty body.
    const int ch = std::stoi(ex.request().param("CH").value_or("0"));
    std::string body;
    {
      std::lock_guard lock(content->mu);
      auto it = content->channelInfo.find(ch);
      if (it != content->channelInfo.end()) body = it->second;
    }
    ex.respond(200, body, "text/html");
  });
  auto snapshot = [content](HttpExchange& ex) {
    std::string body;
    {
      std::lock_guard lock(content->mu);
      body = content->snapshot;
    }
    ex.respond(200, body, "image/jpeg");
  };
  peer.handle("/image/jpeg.cgi", snapshot);
  peer.handle("/GetImage.cgi", snapshot);

  // MJPEG: any "mjpg" path, with or without digest.
  auto mjpeg = [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    std::vector<std::string> parts;
    int rounds;
    {
      std::lock_guard lock(content->mu);
      parts = content->jpegParts;
      rounds = content->jpegRounds;
    }
    HttpFields f;
    f.add("Content-Type", "multipart/x-mixed-replace;boundary=camboundary");
    if (!ex.writeHead(200, f)) return;
    // The closing boundary follows a normal or clean end, not a cut, a stall or a lost client.
    if (sendFrames(ex, parts, rounds, true, "camboundary")) ex.endParts("camboundary");
    ex.closeAfter();
  };
  peer.handle("/video/mjpg.cgi", mjpeg);
  peer.handle("/av2/mjpg.cgi", mjpeg);
  peer.handle("/video/mjpeg.cgi", mjpeg);
  peer.handle("/dgvideo.mjpg.cgi", mjpeg);

  // H.264 in ACS video headers, the body ends when the connection closes.
  auto acsVideo = [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    std::vector<Frame> frames;
    int rounds;
    {
      std::lock_guard lock(content->mu);
      frames = content->h264Locked();
      rounds = content->h264Rounds;
    }
    std::vector<std::string> units;
    // Units are framed once, before sending, so each round repeats the same headers: 3 frames in 2
    // rounds carry the sequence numbers 0, 1, 2, 0, 1, 2.
    uint32_t seq = 0;
    for (const auto& fr : frames)
      units.push_back(acsVideoHeader(static_cast<uint32_t>(fr.bytes.size()), seq++, fr.keyFrame ? 0 : 1, 30, 0, 0) +
                      fr.bytes);
    HttpFields f;
    f.add("Content-Type", "video/ACVS-H264");
    f.add("Connection", "close");
    if (!ex.writeHead(200, f)) return;
    sendFrames(ex, units, rounds, false, {});
    ex.closeAfter();
  };
  peer.handle("/video/ACVS-H264.cgi", acsVideo);
  peer.handle("/av2/ACVS-H264.cgi", acsVideo);

  // ORVEL ".mpt": multipart H.264, the first part being a 128-byte stream header.
  auto mpt = [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    std::vector<Frame> frames;
    int rounds;
    {
      std::lock_guard lock(content->mu);
      frames = content->h264Locked();
      rounds = content->h264Rounds;
    }
    HttpFields f;
    f.add("Content-Type", "multipart/x-mixed-replace;boundary=mptboundary");
    if (!ex.writeHead(200, f)) return;
    std::string header(128, '\0');
    header.replace(0, 4, "MPT1");
    // Written outside sendFrames(), so this first part does not count as a frame for the faults.
    if (!ex.writePart("mptboundary", "application/octet-stream", header)) return;
    std::vector<std::string> units;
    for (const auto& fr : frames) units.push_back(fr.bytes);
    if (sendFrames(ex, units, rounds, true, "mptboundary")) ex.endParts("mptboundary");
    ex.closeAfter();
  };
  peer.handle("/video.mpt", mpt);
  peer.handle("/dgvideo.mpt", mpt);

  // KETH V3: "/GetStream.cgi?Video=<n>" and "?Audio=0".
  peer.handle("/GetStream.cgi", [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    // The presence of Audio picks the branch; its value is not read, nor is the Video number.
    const bool audio = ex.request().param("Audio").has_value();
    std::vector<std::string> units;
    int rounds;
    {
      std::lock_guard lock(content->mu);
      if (audio) {
        // substr() shortens the last block: 1000 bytes in blocks of 512 give 512 and 488.
        for (size_t at = 0; at < content->audio.size(); at += content->audioBlock) {
          std::string block = content->audio.substr(at, content->audioBlock);
          units.push_back(kethHeader(5, static_cast<uint32_t>(block.size())) + block);
        }
        rounds = content->audioRounds;
      } else {
        for (const auto& fr : content->h264Locked())
          units.push_back(kethHeader(fr.keyFrame ? 1 : 2, static_cast<uint32_t>(fr.bytes.size())) + fr.bytes);
        rounds = content->h264Rounds;
      }
    }
    HttpFields f;
    f.add("Content-Type", "application/octet-stream");
    f.add("Connection", "close");
    if (!ex.writeHead(200, f)) return;
    // A type 0 header with the system header opens the stream once, ahead of the units that rounds
    // repeat and faults count.
    if (!ex.write(kethHeader(0, 0) + kethSystemHeader())) return;
    sendFrames(ex, units, rounds, false, {});
    ex.closeAfter();
  });

  // ACS audio (mu-law) for TAVRA and GANTO, WAVE for ORVEL.
  auto acsAudio = [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    std::vector<std::string> units;
    int rounds;
    {
      std::lock_guard lock(content->mu);
      // Numbering starts at 0 for each client, and as with video the rounds repeat the same
      // numbers.
      uint32_t seq = 0;
      for (size_t at = 0; at < content->audio.size(); at += content->audioBlock) {
        std::string block = content->audio.substr(at, content->audioBlock);
        units.push_back(acsAudioHeader(static_cast<uint32_t>(block.size()), seq++, 8000, 16) + block);
      }
      rounds = content->audioRounds;
    }
    HttpFields f;
    f.add("Content-Type", "audio/ACAS");
    f.add("Connection", "close");
    if (!ex.writeHead(200, f)) return;
    sendFrames(ex, units, rounds, false, {});
    ex.closeAfter();
  };
  for (const char* p : {"/av2/ACAS-ULAW.cgi", "/audio/ACAS-ULAW.cgi", "/av2/ACAS.cgi", "/audio/ACAS.cgi"})
    peer.handle(p, acsAudio);
  auto wave = [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    std::vector<std::string> units;
    int rounds;
    {
      std::lock_guard lock(content->mu);
      for (size_t at = 0; at < content->audio.size(); at += content->audioBlock)
        units.push_back(content->audio.substr(at, content->audioBlock));
      rounds = content->audioRounds;
    }
    HttpFields f;
    f.add("Content-Type", "audio/wav");
    f.add("Connection", "close");
    if (!ex.writeHead(200, f)) return;
    // The WAVE header goes out once, so further rounds repeat the samples and not the header.
    if (!ex.write(wavHeader(8000, 16))) return;
    sendFrames(ex, units, rounds, false, {});
    ex.closeAfter();
  };
  peer.handle("/dgaudio.cgi", wave);
  peer.handle("/audio.cgi", wave);

  // Sound level: each entry one chunk, then the stream ends.
  auto sound = [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    // Raises a second counter besides the first, since openStreams() includes the sound-level
    // streams.
    StreamCount levelCount(openSoundLevelStreams_);
    std::vector<std::string> chunks;
    std::chrono::milliseconds interval;
    {
      std::lock_guard lock(content->mu);
      chunks = content->soundChunks;
      interval = content->interval;
    }
    HttpFields f;
    f.add("Content-Type", "application/octet-stream");
    f.add("Transfer-Encoding", "chunked");
    if (!ex.writeHead(200, f)) return;
    for (const auto& c : chunks) {
      if (!ex.writeChunk(c)) return;
      if (interval.count() > 0 && !ex.sleepFor(interval)) return;
    }
    // Finishes the chunked body, so the client sees a complete answer and can tell it from a
    // broken connection.
    ex.endChunks();
  };
  peer.handle("/dgsounddb.cgi", sound);
  peer.handle("/dev2/dgsounddb.cgi", sound);

  // Notify stream: the scripted chunks, then it stays open until the client goes.
  peer.handle("/config/notify_stream.cgi", [this, content](HttpExchange& ex) {
    StreamCount count(openStreams_);
    StreamCount notifyCount(openNotifyStreams_);
    std::vector<std::string> chunks;
    std::chrono::milliseconds interval;
    {
      std::lock_guard lock(content->mu);
      chunks = content->notifyChunks;
      interval = content->interval;
    }
    HttpFields f;
    f.add("Content-Type", "text/plain");
    f.add("Transfer-Encoding", "chunked");
    if (!ex.writeHead(200, f)) return;
    for (const auto& c : chunks) {
      if (!ex.writeChunk(c)) return;
      // Separate TCP segments: a pause lets the client read each chunk on its own.
      if (!ex.sleepFor(interval.count() > 0 ? interval : std::chrono::milliseconds(30))) return;
    }
    // There is no endChunks() here: the chunked body stays unfinished, so the client does not take
    // the stream as complete.
    ex.stall(std::chrono::seconds(30));
  });
  (void)family;
}

}  // namespace tessara::peers
