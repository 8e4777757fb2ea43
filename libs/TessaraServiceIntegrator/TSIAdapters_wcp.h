#pragma once
// The local discovery controller of libs/tessaraWCPModule behind the integrator's discovery
// interface. The factory is what the integrator's module factories hold for "wcpController".
#include "TSIModuleInterfaces.h"
#include "libs/tessaraWCPModule/tessaraWCPController.h"

// Makes one adapted controller per call, its socket set up as the transport says (the settings
// file's by default; tests bind loopback and a simulated network). None when the socket cannot
// be set up.
decltype(TSIModuleFactories::wcpController) makeWCPControllerFactory(
    tessaraWCPTransport transport = tessaraWCPTransport::fromSettings());
