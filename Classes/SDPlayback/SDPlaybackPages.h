#pragma once
// Registers the SD-card playback folder's pages with the hub's page maker (HubPages).
void registerSDPlaybackPages();
