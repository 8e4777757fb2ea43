#pragma once
// The hub's camera adapter (streams, commands, camera-delegate answers). Its operations come with its road.
#include "Handlers.h"

class CameraHandlerDelegate {
 public:
  virtual ~CameraHandlerDelegate() = default;
};

class CameraHandler : public HubHandler<CameraHandler, CameraHandlerDelegate> {};
