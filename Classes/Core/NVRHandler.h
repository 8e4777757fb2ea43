#pragma once
// The hub's recorder adapter. Its operations come with its road.
#include "Handlers.h"

class NVRHandlerDelegate {
 public:
  virtual ~NVRHandlerDelegate() = default;
};

class NVRHandler : public HubHandler<NVRHandler, NVRHandlerDelegate> {};
