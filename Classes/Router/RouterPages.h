#pragma once
// Registers the router folder's pages with the hub's page maker (HubPages).
void registerRouterPages();
