#pragma once
// Registers the live view folder's pages with the hub's page maker (HubPages): the phone live page,
// the tablet live page and the tablet multi view.
void registerLiveViewPages();
