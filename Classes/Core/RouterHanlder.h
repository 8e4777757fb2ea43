#pragma once
// The hub's router adapter. Its operations come with its road.
#include "Handlers.h"

class RouterHanlderDelegate {
 public:
  virtual ~RouterHanlderDelegate() = default;
};

class RouterHanlder : public HubHandler<RouterHanlder, RouterHanlderDelegate> {};
