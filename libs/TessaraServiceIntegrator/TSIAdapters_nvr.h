#pragma once
// The real recorder controller (myNUSPNVRController) behind the integrator's TSINVRController.
#include <memory>

#include "TSIModuleInterfaces.h"

// Fits TSIModuleFactories::nvrController: none when the connection information is not usable.
std::shared_ptr<TSINVRController> makeNUSPNVRController(std::weak_ptr<TSINVRControllerDelegate> delegate,
                                                        const platform::Value& connInfo,
                                                        std::shared_ptr<platform::Value> config);
