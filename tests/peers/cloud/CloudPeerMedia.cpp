// What the simulated cloud plays back: preview pictures of its own (the preview list names them on
// the port that was asked) and HLS playlists of MPEG-TS segments of the test H.264 frames.
#include <functional>

#include "peers/HlsMedia.h"
#include "peers/camera/CameraMedia.h"
#include "peers/cloud/CloudPeer.h"

namespace tessara::peers {

void CloudPeer::addMediaRoutes() {
  auto picture = [](HttpExchange& ex) {
    // The picture differs by its address, so a viewer can tell two previews apart.
    const int seed = static_cast<int>(std::hash<std::string>{}(ex.request().path) % 97);
    ex.respond(200, camera::makeJpeg(160, 90, seed), "image/jpeg");
  };
  auto playlist = [](HttpExchange& ex) {
    const std::string session = ex.request().param("session").value_or("");
    if (session.rfind("sess-", 0) != 0) {
      ex.respond(404, "no such session", "text/plain");
      return;
    }
    ex.respond(200, hlsPlaylist("segment-", 3, "?session=" + session), "application/vnd.apple.mpegurl");
  };
  auto segment = [](HttpExchange& ex) {
    if (ex.request().param("session").value_or("").rfind("sess-", 0) != 0) {
      ex.respond(404, "no such session", "text/plain");
      return;
    }
    ex.respond(200, mpegTsSegment(), "video/MP2T");
  };
  // An event's picture at its moment (the event list gives none of its own), as JPEG.
  auto snapshot = [this](HttpExchange& ex) {
    if (!checkToken(ex)) return;
    const std::string at = ex.request().param("timestamp").value_or("");
    if (at.empty()) {
      ex.respond(404, "no timestamp", "text/plain");
      return;
    }
    const int seed = static_cast<int>(std::hash<std::string>{}(at) % 97);
    ex.respond(200, camera::makeJpeg(160, 90, seed), "image/jpeg");
  };
  for (HttpPeer* peer : {http_.get(), https_.get()}) {
    peer->handlePrefix("/me/nvr/picture/", picture);
    peer->handle("/me/nvr/info/snapshot", snapshot);
    peer->handle("/me/nvr/list/video.m3u8", playlist);
    peer->handlePrefix("/me/nvr/list/segment-", segment);
  }
}

}  // namespace tessara::peers
