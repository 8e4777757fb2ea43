#pragma once
// The device-list folder's pages and layouts. registerDevicePages() hands the hub (HubPages) the
// real pages of this folder in place of its stand-ins and registers the layouts by name; the
// application and the tests call it once before making pages.
void registerDevicePages();
// Only the layouts (cells, hint views, list base), for renders that make no hub.
void registerDeviceLayouts();
