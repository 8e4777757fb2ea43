// Video: stream information, profile choice per resolution class, opening the stream in the
// family's way, JPEG parts and H.264 data to the delegate, snapshots.
#include <algorithm>
#include <cctype>

#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/Timer.h"

using platform::Value;

namespace {
constexpr uint64_t kTraceTessaraCameraControllerVideo = 0x2000;
constexpr uint64_t kParserBodyCapacity = 0x200000;

// GANTO cameras that answer the stream-information request with an empty body have these.
constexpr const char* kGantoStreamInfo =
    "vprofilenum=4\r\n"
    "vprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi?profileid=1\r\nvprofileres1=1280x800\r\n"
    "vprofile2=H.264\r\nvprofileurl2=/video/ACVS-H264.cgi?profileid=2\r\nvprofileres2=1280x720\r\n"
    "vprofile3=H.264\r\nvprofileurl3=/video/ACVS-H264.cgi?profileid=3\r\nvprofileres3=320x176\r\n"
    "vprofile4=MJPEG\r\nvprofileurl4=/video/mjpg.cgi?profileid=4\r\nvprofileres4=640x360\r\n";

struct ResolutionClass {
  const char* name;
  int64_t lower;  // included
  int64_t upper;  // excluded
};
// The ranges touch without overlapping, so a height belongs to at most one class: 300 is 240P, 301
// is 480P, 720 is 720P and 1080 is 1080P. A height of 0, or of 10000 and more, has no class.
constexpr ResolutionClass kClasses[] = {
    {"240P", 1, 301}, {"480P", 301, 720}, {"720P", 720, 1080}, {"1080P", 1080, 10000}};

// A parsed value as text: arrays (values that held ",") are joined again.
std::string textOf(const Value& dict, const std::string& key) {
  // A missing key gives empty text, which callers use to tell that the camera did not send the
  // value. Joining undoes the comma split of parseKeyValueText, so a path holding "a,b" comes back
  // whole.
  if (!dict.is_object() || !dict.contains(key)) return {};
  const Value& v = dict[key];
  if (v.is_array()) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ",";
      out += platform::describe(v[i]);
    }
    return out;
  }
  return platform::describe(v);
}

std::string codecName(std::string text) {
  // Dropping dots and raising case lets "H.264" and "h264" both compare equal to "H264", the
  // spelling formatOf and the profile choice test for.
  std::string out;
  for (char ch : text)
    if (ch != '.') out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

int64_t formatOf(const std::string& codec) {
  // These numbers are stored as "format" and later steer the stream: 1 takes the H.264 path in
  // onVideoBuffer, 0 the JPEG path. Anything unknown becomes 3.
  if (codec == "H264") return 1;
  if (codec == "MJPEG") return 0;
  if (codec == "MPEG4") return 2;
  return 3;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that itself contains the pattern
  // is not replaced again. The pattern must not be empty, since an empty one matches at every
  // position and the loop would not end.
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
  return text;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}
}  // namespace

// ---- requests ----

void tessaraCameraController::getVideoStream(std::string_view resolution) {
  // The wanted class is kept in the member, so a later getSDVideoStream, which takes no argument,
  // asks for the same one.
  targetRes_ = std::string(resolution);
  getNextVideoStream();
}

void tessaraCameraController::getSDVideoStream() {
  getNextVideoStream();
}

void tessaraCameraController::getNextVideoStream() {
  kethStreamIndex_ = 0;
  // Once a camera has answered with an empty body it is marked, and the request is skipped: an
  // empty reply is fed in directly, which makes onStreamInfoReply use the built-in list.
  if (myConfigDic_->contains("GANTO_BUG")) {
    onStreamInfoReply({});
    return;
  }
  getVideoStreamInfo();
}

void tessaraCameraController::getHDVideoStream() {
  kethStreamIndex_ = 0;
  // Does nothing for the other families except reset the channel index. Unlike getNextVideoStream
  // it asks the camera even when the "GANTO_BUG" mark is set.
  if (family_ == Family::Ganto) getVideoStreamInfo();
}

void tessaraCameraController::getVideoStreamInfo() {
  isSentEvent_ = false;
  myStateMgr(kStateRequested);
  std::string path = "/config/stream_info.cgi";
  // This family describes one channel per answer, so the index selects the channel and
  // onStreamInfoReply calls here again for the second one.
  if (family_ == Family::Z17) path = "/GetMultimedia.cgi?CH=" + std::to_string(kethStreamIndex_);
  // A fresh module for every stream-information request: an older answer must not be taken for
  // this one.
  dropSlot(Slot::VideoInfo, true);
  issueRequest(Slot::VideoInfo, path, 2048);
}

void tessaraCameraController::getSnapshot() {
  issueRequest(Slot::Snapshot, family_ == Family::Z17 ? "/GetImage.cgi" : "/image/jpeg.cgi", 1024);
}

// ---- stream information ----

Value tessaraCameraController::parseKeyValueText(std::string_view text, std::string_view separator) {
  // Each line is cut at its first "=", so "vprofileurl1=/video/mjpg.cgi?profileid=4" keeps the
  // second "=" in its value. Lines without "=" are skipped and a repeated key keeps its last
  // value. The separator must not be empty, or the start would stop moving forward.
  Value out = Value::object();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (auto eq = line.find('='); eq != std::string_view::npos) {
      std::string key(line.substr(0, eq));
      std::string_view value = line.substr(eq + 1);
      // A value with commas becomes an array, empty parts included: "a,,b" gives three entries.
      // Readers that need the plain text go through textOf.
      if (value.find(',') != std::string_view::npos) {
        Value parts = Value::array();
        size_t p = 0;
        while (true) {
          size_t q = value.find(',', p);
          parts.push_back(std::string(value.substr(p, q == std::string_view::npos ? value.npos : q - p)));
          if (q == std::string_view::npos) break;
          p = q + 1;
        }
        out[key] = std::move(parts);
      } else {
        out[key] = std::string(value);
      }
    }
    // The last line may lack a separator; its end was set to the text size above, which ends the
    // loop here.
    if (end == text.size()) break;
    start = end + separator.size();
  }
  return out;
}

void tessaraCameraController::onStreamInfoReply(std::span<const uint8_t> body) {
  std::string text(body.begin(), body.end());
  // An empty body is an error for every family but Ganto, which gets the built-in list and is
  // marked so that getNextVideoStream can skip the request next time.
  if (text.empty()) {
    if (family_ != Family::Ganto) {
      subErrCode_ = 500;
      myStateMgr(kStateError);
      myDelegateSendEvent(kEventVideoError);
      return;
    }
    text = kGantoStreamInfo;
    setConfig("GANTO_BUG", "YES");
  }
  const Value info = parseKeyValueText(text, family_ == Family::Z17 ? "<br>" : "\r\n");

  if (family_ == Family::Z17) {
    // The index is raised before parsing, so 0 becomes 1 for the first answer and 1 becomes 2 for
    // the second. Only the second answer is parsed with moreInfo set, which adds its profiles to
    // those of the first instead of clearing them.
    const int64_t previous = kethStreamIndex_;
    ++kethStreamIndex_;
    const bool ok = parseStreamInfo(info, previous == 1);
    if (ok && kethStreamIndex_ == 1) {
      // The next request drops the VideoInfo slot, so it is scheduled instead of being made while
      // the reply from that slot is still being handled.
      platform::performAfter(
          weak_from_this(), 0.0, [this] { getVideoStreamInfo(); }, "getVideoStreamInfo");
      return;
    }
    if (!ok) {
      // A first answer without a usable profile still leads to the second channel; the error event
      // is sent only when the list is empty after both.
      if (kethStreamIndex_ >= 2) {
        myDelegateSendEvent(kEventVideoError);
      } else {
        platform::performAfter(
            weak_from_this(), 0.0, [this] { getVideoStreamInfo(); }, "getVideoStreamInfo");
      }
      return;
    }
  } else if (!parseStreamInfo(info, false)) {
    myDelegateSendEvent(kEventVideoError);
    return;
  }

  // The variables and the "PROFILE" config entries must be filled before the event, because the
  // delegate learns of the choice from them, and before the stream is opened, because it uses the
  // URLs set here.
  fillProfileVariable();
  myDelegateSendEvent(kEventProfile);
  // For a marked camera with a VideoInfo module still in its slot, the stream is opened ten
  // seconds later; in the other cases it is opened at once.
  if (myConfigDic_->contains("GANTO_BUG") && slot(Slot::VideoInfo)) {
    platform::performAfter(
        weak_from_this(), 10.0, [this] { getVideoStreamWithDigest(true); }, "getVideoStreamWithDigest");
  } else {
    getVideoStreamWithDigest(true);
  }
}

bool tessaraCameraController::parseStreamInfo(const Value& info, bool moreInfo) {
  // Returns whether the list holds anything, not whether this answer added something. A second
  // channel with no usable profile therefore still counts as success when the first one gave a
  // profile.
  if (!moreInfo) streamInfoArray_ = Value::array();
  auto indexOfClass = [this](const char* name) -> std::optional<size_t> {
    for (size_t i = 0; i < streamInfoArray_.size(); ++i)
      if (platform::stringValue(streamInfoArray_[i], "RESOLUTION") == name) return i;
    return std::nullopt;
  };
  for (const auto& cls : kClasses) {
    Value profile = family_ == Family::Z17 ? parseKethStreamInfoByResolution(info, cls.upper, cls.lower)
                                           : parseStreamInfoByResolution(info, cls.upper, cls.lower);
    if (!profile.is_object()) continue;
    profile["RESOLUTION"] = cls.name;
    const auto existing = indexOfClass(cls.name);
    const std::string_view name = cls.name;
    if (name == "240P") {
      // 240P goes to the front, whichever channel brought it, and so becomes the profile
      // fillProfileVariable falls back to when the wanted class is missing.
      if (!existing) streamInfoArray_.insert(streamInfoArray_.begin(), std::move(profile));
    } else if (name == "480P" || name == "720P") {
      if (!existing) {
        streamInfoArray_.push_back(std::move(profile));
      } else if (platform::intValue(streamInfoArray_[*existing]["format"]) == 0 &&
                 platform::intValue(profile["format"]) == 1) {
        streamInfoArray_[*existing] = std::move(profile);
      }
    } else if (!existing) {
      streamInfoArray_.push_back(std::move(profile));
    }
  }
  return !streamInfoArray_.empty();
}

// Picks the tallest acceptable profile of one class, H.264 winning at equal height. With the
// built-in Ganto list, 720P gets 1280x800 over 1280x720, 480P gets the 640x360 MJPEG profile, 240P
// gets 320x176, and 1080P returns null.
Value tessaraCameraController::parseStreamInfoByResolution(const Value& info, int64_t upper, int64_t lower) const {
  const int64_t n = platform::intValueOf(textOf(info, "vprofilenum"));
  if (n < 1) return nullptr;
  bool examined = false;
  bool chosen = false;
  std::string cCodec, cURL, cDURL;
  int64_t cW = 0, cH = 0;
  // The count is the camera's own claim, so the loop is capped at 1000 rounds; numbers missing in
  // between have no "x" in their empty resolution text and are skipped.
  for (int64_t i = 1; i <= n && i <= 1000; ++i) {
    const std::string idx = std::to_string(i);
    const std::string res = textOf(info, "vprofileres" + idx);
    const auto x = res.find('x');
    if (x == std::string::npos) continue;
    const int64_t w = platform::intValueOf(std::string_view(res).substr(0, x));
    const int64_t h = platform::intValueOf(std::string_view(res).substr(x + 1));
    if (h >= upper || h < lower) continue;
    const std::string codec = codecName(textOf(info, "vprofile" + idx));
    if (codec == "MPEG4") continue;
    if (chosen && !(h > cH || (h == cH && codec == "H264" && cCodec != "H264"))) continue;
    const std::string url = textOf(info, "vprofileurl" + idx);
    // A missing digest key falls back to the plain path. A key that is present but empty gets a
    // derived path further down, for example "/video/mjpg.cgi" becomes "/av2/mjpg.cgi".
    std::string durl = info.contains("vDprofileurl" + idx) ? textOf(info, "vDprofileurl" + idx) : url;
    // Set before the ORVEL test so that two outcomes stay apart: no profile in this class gives
    // null and the class is left out, while profiles that were all refused give the placeholder
    // with format 3.
    examined = true;
    if (family_ == Family::Orvel && codec == "H264") {
      if (durl.empty() || !contains(url, ".mpt") || !contains(durl, ".mpt")) continue;
    }
    if (family_ != Family::Orvel && durl.empty()) durl = replaceAll(url, "video", "av2");
    chosen = true;
    cCodec = codec;
    cURL = url;
    cDURL = durl;
    cW = w;
    cH = h;
  }
  if (!examined) return nullptr;
  if (!chosen) {
    // Only ORVEL H.264 profiles without ".mpt" paths end here: served by single JPEG pictures.
    return Value{{"url", ""}, {"durl", ""}, {"width", 0}, {"height", 0}, {"format", 3}};
  }
  return Value{{"url", cURL}, {"durl", cDURL}, {"width", cW}, {"height", cH}, {"format", formatOf(cCodec)}};
}

Value tessaraCameraController::parseKethStreamInfoByResolution(const Value& info, int64_t upper, int64_t lower) {
  if (textOf(info, "StreamMode") == "3") return nullptr;
  // The single-pass loop lets any refusal break out to the audio check below, so a channel whose
  // video is not usable can still report audio. A "StreamMode" of 3 returns earlier and skips that
  // check too.
  Value result = nullptr;
  do {
    const std::string size = textOf(info, "Video_Size");
    const auto x = size.find('x');
    if (x == std::string::npos) break;
    const int64_t w = platform::intValueOf(std::string_view(size).substr(0, x));
    const int64_t h = platform::intValueOf(std::string_view(size).substr(x + 1));
    const std::string codec = codecName(textOf(info, "Mode"));
    if (codec == "MPEG4") break;
    // Without the "HLS" feature, H.264 is taken only up to 300 lines: 320x240 passes, 640x480 is
    // refused.
    if (h > 300 && codec == "H264" && !hasFeature("HLS")) break;
    if (h >= upper || h < lower) break;
    // onStreamInfoReply has already raised the index, so one is taken off again: the answer for
    // channel 0 is parsed at index 1 and must give "Video=0".
    result = Value{{"url", "/GetStream.cgi?Video=" + std::to_string(kethStreamIndex_ - 1)},
                   {"width", w},
                   {"height", h},
                   {"format", formatOf(codec)}};
  } while (false);
  if (textOf(info, "Audio") == "1") bKethAudio_ = true;
  return result;
}

void tessaraCameraController::fillProfileVariable() {
  if (streamInfoArray_.empty()) return;
  // The first profile is the default, kept when no entry carries the wanted class name or none was
  // asked for.
  const Value* profile = &streamInfoArray_[0];
  for (const auto& p : streamInfoArray_) {
    if (platform::stringValue(p, "RESOLUTION") == targetRes_) {
      profile = &p;
      break;
    }
  }
  vFormat_ = platform::intValue((*profile)["format"]);
  vWidth_ = platform::intValue((*profile)["width"]);
  vHeight_ = platform::intValue((*profile)["height"]);
  vURL_ = platform::stringValue(*profile, "url");
  // Profiles without a digest path (one per channel) open their one path either way; an empty
  // digest path would point the stream at the camera's root page.
  vDURL_ = profile->contains("durl") ? platform::stringValue(*profile, "durl") : vURL_;

  // These entries are written before the ORVEL step below, so "_vformat" keeps the format from the
  // list even where vFormat_ is then set to 0.
  setConfig("PROFILE", Value{{"CURR_RESOLUTION", platform::stringValue(*profile, "RESOLUTION")},
                             {"ALL_RESOLUTION", streamInfoArray_}});
  setConfig("TYPE", "PROFILE");
  setConfig("_vwidth", vWidth_);
  setConfig("_vheight", vHeight_);
  setConfig("_vformat", vFormat_);

  // Without an ".mpt" path an ORVEL camera is read picture by picture: both URLs point at the JPEG
  // page, and format 0 makes onVideoBuffer reopen it after each picture. The other profiles have
  // their paths turned into full URLs.
  if (family_ == Family::Orvel && !contains(vURL_, ".mpt")) {
    vFormat_ = 0;
    vURL_ = vDURL_ = getURL("/image/jpeg.cgi", false);
  } else {
    vURL_ = getURL(vURL_, false);
    vDURL_ = getURL(vDURL_, false);
  }
  setConfig("_vurl", vURL_);
  setConfig("_vdurl", vDURL_);
}

// ---- the stream ----

void tessaraCameraController::getVideoStreamWithDigest(bool digest) {
  // Opens the URL chosen by digest and remembers the choice in bDigestV_, which onVideoBuffer
  // needs to look at the same URL. fillProfileVariable has to run first, since the URLs, size and
  // format come from there.
  myStateMgr(kStateRequested);
  bDigestV_ = digest;
  const std::string url = digest ? vDURL_ : vURL_;
  int64_t streamType = 2;
  if (family_ == Family::Z17) {
    streamType = 2;
  } else if (family_ == Family::Orvel && contains(url, ".mpt")) {
    streamType = 1;
    // Arms the check in onVideoBuffer that drops a 128-byte buffer ahead of the video data.
    isHeader_ = true;
  } else {
    streamType = vFormat_ == 0 ? 1 : 2;
  }
  // The buffer size is one byte per pixel, for example 640 by 360 gives 230400. Negative sizes
  // count as zero, so the cast to unsigned cannot turn them into a huge number.
  const uint64_t bufferSize = static_cast<uint64_t>(std::max<int64_t>(vWidth_, 0) * std::max<int64_t>(vHeight_, 0));
  auto& m = slot(Slot::VideoStream);
  if (!m) m = makeModule();
  m->setIsSetupLoggingActivate(isSetupLoggingActivate_);
  // Taken before connecting, so reopenOrvelJpeg measures its pacing from the opening of one
  // picture to the next and not from its arrival.
  lastOrvelJpegOpen_ = platform::monotonicSeconds();
  auto keep = m;
  keep->connectWithURL(url, kRequestTimeout, "admin", devicePassword_, bufferSize, streamType, "get", std::nullopt);

  // An existing parser is kept across reopenings. ORVEL ".mpt" streams get none, because
  // onVideoBuffer hands their data straight to the delegate.
  if (family_ == Family::Z17) {
    if (!videoStreamParser_) videoStreamParser_ = makeParser(3);
  } else if (vFormat_ == 1 && !(family_ == Family::Orvel && contains(url, ".mpt")) && !videoStreamParser_) {
    videoStreamParser_ = makeParser(1);
  }
}

std::shared_ptr<myStreamParser> tessaraCameraController::makeParser(int64_t type) {
  return myStreamParser::initWithDelegate(std::weak_ptr<myStreamParserDelegate>(shared_from_this()),
                                          kParserBodyCapacity, type);
}

void tessaraCameraController::disconnectVideoStream() {
  dropSlot(Slot::VideoInfo, true);
  if (slot(Slot::VideoStream)) {
    slot(Slot::VideoStream)->disconnect();
    // The ports are exchanged only if there was a stream module; a repeated call that finds the
    // slot empty must not swap them again.
    if (relayAddress()) {
      swapDataCtrlChannel(httpDataPort_, httpCtrlPort_);
      swapDataCtrlChannel(httpsDataPort_, httpsCtrlPort_);
    }
  }
  dropSlot(Slot::VideoStream, false);
  // This can run from inside the parser's own callback, so the parser is retired instead of being
  // released on the spot.
  retire(std::move(videoStreamParser_));
  videoStreamParser_.reset();
  // Without this a picture request already scheduled would open the stream again after the
  // disconnect.
  platform::cancelPreviousPerformRequests(this, "reopenOrvelJpeg");
}

void tessaraCameraController::deliverFrame(std::span<const uint8_t> frame, int64_t format, int64_t codingType) {
  auto delegate = myDelegate_.lock();
  // A delegate that is gone or does not implement the video interface simply gets no frame. The
  // span owns no bytes, so a delegate that needs them after the call must copy them.
  auto* video = dynamic_cast<tessaraCameraControllerVideoDelegate*>(delegate.get());
  if (!video) return;
  const Value& cfg = *myConfigDic_;
  const uint64_t w = static_cast<uint64_t>(cfg.contains("_vwidth") ? platform::intValue(cfg["_vwidth"]) : vWidth_);
  const uint64_t h = static_cast<uint64_t>(cfg.contains("_vheight") ? platform::intValue(cfg["_vheight"]) : vHeight_);
  video->onCameraController(*this, frame, w, h, format, codingType);
}

bool tessaraCameraController::isValidJPEGImage(std::span<const uint8_t> bytes, uint64_t& dumpOffset) {
  // On success dumpOffset is the number of bytes behind the end marker. In a 100-byte body whose
  // last marker sits at 95 and 96 it is 3, and the caller delivers the first 97 bytes.
  dumpOffset = 0;
  // An image starts with its start-of-image marker and ends after its last end-of-image marker;
  // an embedded thumbnail has an end marker of its own further up, so the last one is the end.
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    myDebugPrint(2, "%p !! Warning: Invalid JPEG SOI/EOI\n", static_cast<const void*>(bytes.data()));
    return false;
  }
  // Searching backwards finds the last end marker first. Stopping at index 3 keeps the marker
  // clear of the two start bytes, and the size check above keeps the subtraction from wrapping.
  for (size_t i = bytes.size() - 1; i >= 3; --i) {
    if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) {
      dumpOffset = bytes.size() - 1 - i;
      return true;
    }
  }
  myDebugPrint(2, "%p !! Warning: Invalid JPEG SOI/EOI\n", static_cast<const void*>(bytes.data()));
  return false;
}

void tessaraCameraController::onVideoBuffer(myBuffer& buffer) {
  if (isSetupLoggingActivate_) {
    char line[96];
    std::snprintf(line, sizeof line, "conn=%p data=%p CS=%lld", static_cast<void*>(slot(Slot::VideoStream).get()),
                  static_cast<void*>(&buffer), static_cast<long long>(controllerState_));
    setupLog(3, line);
  }
  // Whatever branch follows, the buffer is meant to be used up: ".mpt" data goes to the delegate
  // as it is, other H.264 data to the parser, and the rest is checked as one JPEG picture.
  if (buffer.length() == 0) return;
  const Value& cfg = *myConfigDic_;
  const bool h264 =
      vFormat_ == 1 || (cfg.contains("_vformat") && platform::intValue(cfg["_vformat"]) == 1) || family_ == Family::Z17;
  if (h264) {
    const std::string& url = bDigestV_ ? vDURL_ : vURL_;
    if (contains(url, ".mpt")) {
      auto delegate = myDelegate_.lock();
      const bool takesVideo = dynamic_cast<tessaraCameraControllerVideoDelegate*>(delegate.get()) != nullptr;
      // The 128-byte buffer is dropped once, while the flag is armed; buffers of other lengths are
      // delivered and leave the flag as it is. Without a video delegate the data is discarded.
      if (!takesVideo || (isHeader_ && buffer.length() == 128)) {
        isHeader_ = false;
        buffer.setReadIndex(buffer.writeIndex());
      } else {
        deliverFrame(buffer.unread(), 1, 0);
        buffer.setReadIndex(buffer.writeIndex());
      }
    } else if (videoStreamParser_) {
      auto parser = videoStreamParser_;  // the parser may end the stream while it runs
      parser->bufferProcess(buffer);
    } else {
      buffer.setReadIndex(buffer.writeIndex());
    }
  } else {
    uint64_t end = buffer.writeIndex();
    const uint8_t* base = buffer.data();
    auto endsWith = [&](std::string_view tail) {
      // The length test comes first, so the comparison cannot reach back before the unread bytes.
      return end - buffer.readIndex() >= tail.size() &&
             std::equal(tail.begin(), tail.end(), base + end - tail.size(),
                        [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    };
    // The longer ending is tested first, because it also ends in a single line break and would
    // otherwise lose just two of its four bytes.
    if (endsWith("\r\n\r\n")) {
      end -= 4;
    } else if (endsWith("\r\n")) {
      end -= 2;
    }
    buffer.setWriteIndex(end);
    uint64_t dump = 0;
    if (isValidJPEGImage(buffer.unread(), dump)) {
      invalidJPEGCount_ = 0;
      dumpoffset_ = dump;
      auto frame = buffer.unread();
      deliverFrame(frame.first(frame.size() - dump), 0, 0);
    } else {
      // The count is tested before it is raised: five bad pictures in a row are only counted, and
      // the sixth finds 5 and sets the error state. A valid picture starts the count again at 0.
      if (invalidJPEGCount_ >= 5) {
        myDebugPrint(1, "%p ## Error: too many invalid JPEG image !!\n", static_cast<void*>(this));
        myStateMgr(kStateError);
      }
      ++invalidJPEGCount_;
    }
    buffer.setReadIndex(buffer.writeIndex());
  }

  // The slot is checked again because the delegate may have closed the stream while it received
  // the picture; then no further one is requested.
  if (family_ == Family::Orvel && vFormat_ == 0 && slot(Slot::VideoStream)) reopenOrvelJpeg();
}

void tessaraCameraController::reopenOrvelJpeg() {
  // This runs inside the old module's own callback: it is retired, not released, and the next
  // picture is asked for no sooner than the pacing interval after the previous one.
  auto old = std::move(slot(Slot::VideoStream));
  retire(std::move(old));
  const double now = platform::monotonicSeconds();
  // The wait is what is left of the interval since the last opening, or zero if the interval has
  // already passed.
  const double wait = std::max(0.0, lastOrvelJpegOpen_ + kOrvelJpegInterval - now);
  // Cancelling first leaves at most one reopening pending.
  platform::cancelPreviousPerformRequests(this, "reopenOrvelJpeg");
  platform::performAfter(
      weak_from_this(), wait,
      [this] {
        if (controllerState_ == kStateTerminating) return;
        getVideoStreamWithDigest(true);
      },
      "reopenOrvelJpeg");
}

void tessaraCameraController::onStreamParser(myStreamParser& parser, myBuffer& body, uint16_t codingType) {
  if (controllerState_ == kStateTerminating) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  CallbackScope scope(std::move(self));
  // Both parsers report here, so the sender decides the path. A parser that is neither current
  // one, such as a retired video parser still finishing, is ignored.
  if (&parser == audioStreamParser_.get()) {
    onAudioBody(body);
    return;
  }
  if (&parser != videoStreamParser_.get()) return;
  const Value& cfg = *myConfigDic_;
  if (vFormat_ != 1 && !(cfg.contains("_vformat") && platform::intValue(cfg["_vformat"]) == 1) &&
      family_ != Family::Z17) {
    myDebugPrint(1, "%p ## Error: too many invalid JPEG image !!\n", static_cast<void*>(this));
    myStateMgr(kStateError);
    return;
  }
  // Coding types 0 and 10 reach the delegate as 1, and all the others as 2.
  deliverFrame(body.unread(), vFormat_, (codingType == 0 || codingType == 10) ? 1 : 2);
}
