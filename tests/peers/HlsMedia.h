#pragma once
// What the simulated recording services play back: MPEG-TS segments of the test H.264 frames
// (muxed by libavformat) and the HLS playlists that list them.
#include <string>
#include <vector>

namespace tessara::peers {

// One MPEG-TS segment of `frames` test frames of the given size (made once per size and count).
std::string mpegTsSegment(int width = 160, int height = 96, int frames = 6);
// A finished HLS playlist of `count` one-second segments at "<segmentBase>0.ts<query>" and on.
std::string hlsPlaylist(const std::string& segmentBase, int count, const std::string& query = {});
// True when the bytes are whole 188-byte transport packets, each starting with the sync byte.
bool looksLikeMpegTs(const std::string& bytes);

}  // namespace tessara::peers
