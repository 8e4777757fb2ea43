#pragma once
// Registers the recording pages with HubPages and their layouts (the timeline page, its panel and
// rows); the program and the tests call it before the hub is made.
void registerRecordingPages();
