#pragma once
// The real talk-back controller (myTwoWayAudioController) behind the integrator's
// TSITwoWayAudioController.
#include <memory>

#include "TSIModuleInterfaces.h"

// Fits TSIModuleFactories::twoWayAudio: none when the address, port or password is not usable.
std::shared_ptr<TSITwoWayAudioController> makeTwoWayAudioController(
    std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate, const platform::Value& connInfo,
    std::shared_ptr<platform::Value> config);
