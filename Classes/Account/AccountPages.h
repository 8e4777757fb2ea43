#pragma once
// Registers the account folder's pages with the hub's page maker (HubPages).
void registerAccountPages();
