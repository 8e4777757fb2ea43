#pragma once
// The device-list folder's pages and layouts. registerDevicePages() hands the hub (HubPages) the
// pages of this folder and registers the layouts by name; the application and the tests call it
// once before making pages.
void registerDevicePages();
// Only the layouts (cells, hint views, list base), for renders that make no hub.
void registerDeviceLayouts();
