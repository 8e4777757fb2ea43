/*
 * Builds HLS test material in memory: test H.264 frames go through libavformat's MPEG-TS muxer
 * into a string, and a playlist is put together as text to list such segments. The muxer writes
 * through a callback instead of a file, and finished segments are kept in a map under a mutex, so
 * threads may ask for them at the same time. The packet check at the end works on plain bytes and
 * needs no libavformat.
 */
#include "peers/HlsMedia.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "peers/camera/H264TestFrames.h"

namespace tessara::peers {

namespace {

int writeInto(void* opaque, uint8_t* buf, int size) {  // FFmpeg 5.1 hands a non-const buffer
  static_cast<std::string*>(opaque)->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(size));
  return size;
}

std::string mux(int width, int height, int count) {
  const auto frames = tessara::testing::h264TestFrames(width, height, count, 3);
  std::string out;
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "mpegts", nullptr) < 0 || !oc) return out;
  AVStream* st = avformat_new_stream(oc, nullptr);
  constexpr int kIoSize = 4096;
  auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoSize));
  // The 1 makes the context writable, and &out reaches writeInto as its opaque pointer, so out
  // must outlive io.
  AVIOContext* io = ioBuffer ? avio_alloc_context(ioBuffer, kIoSize, 1, &out, nullptr, writeInto, nullptr) : nullptr;
  bool ok = st && io;
  if (ok) {
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_H264;
    st->codecpar->width = width;
    st->codecpar->height = height;
    st->time_base = AVRational{1, 90000};
    oc->pb = io;
    ok = avformat_write_header(oc, nullptr) >= 0;
  }
  AVPacket* pkt = ok ? av_packet_alloc() : nullptr;
  for (size_t i = 0; ok && pkt && i < frames.size(); ++i) {
    // Ten frames a second on the 90 kHz clock.
    if (av_new_packet(pkt, static_cast<int>(frames[i].bytes.size())) < 0) break;
    std::copy(frames[i].bytes.begin(), frames[i].bytes.end(), pkt->data);
    // Frame 3 gets 27000 ticks, 0.3 s. The rescale is needed because avformat_write_header may
    // change the stream's time base.
    pkt->pts = pkt->dts = av_rescale_q(static_cast<int64_t>(i) * 9000, AVRational{1, 90000}, st->time_base);
    pkt->stream_index = st->index;
    if (frames[i].keyFrame) pkt->flags |= AV_PKT_FLAG_KEY;
    ok = av_write_frame(oc, pkt) >= 0;
    av_packet_unref(pkt);
  }
  if (ok) av_write_trailer(oc);
  // Bytes still in the I/O buffer reach out only here, so this must come before the buffer is
  // freed.
  if (io) avio_flush(io);
  av_packet_free(&pkt);
  if (io) {
    // Freed through io because libavformat may have replaced the buffer first allocated;
    // avio_context_free leaves it alone.
    av_freep(&io->buffer);
    avio_context_free(&io);
  } else {
    av_free(ioBuffer);
  }
  oc->pb = nullptr;
  avformat_free_context(oc);
  return ok ? out : std::string();
}

}  // namespace

std::string mpegTsSegment(int width, int height, int frames) {
  static std::mutex mu;
  static std::map<std::tuple<int, int, int>, std::string> cache;
  std::lock_guard lk(mu);
  auto key = std::make_tuple(width, height, frames);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, mux(width, height, frames)).first;
  return it->second;
}

std::string hlsPlaylist(const std::string& segmentBase, int count, const std::string& query) {
  std::string m3u8 = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
  // Six frames at ten a second last the 0.6 s announced here.
  for (int i = 0; i < count; ++i) m3u8 += "#EXTINF:0.6,\n" + segmentBase + std::to_string(i) + ".ts" + query + "\n";
  m3u8 += "#EXT-X-ENDLIST\n";
  return m3u8;
}

bool looksLikeMpegTs(const std::string& bytes) {
  if (bytes.empty() || bytes.size() % 188 != 0) return false;
  for (size_t i = 0; i < bytes.size(); i += 188)
    if (static_cast<unsigned char>(bytes[i]) != 0x47) return false;
  return true;
}

}  // namespace tessara::peers
