#pragma once
// The router controller of libs/tessaraRouterModule behind the integrator's router interface. The
// factory is what the integrator's module factories hold for "routerController".
#include "TSIModuleInterfaces.h"

// Makes one adapted controller per call from the connection information and the configuration
// dictionary (an absent configuration counts as empty). None when the address, the port or the
// password is missing or not valid.
decltype(TSIModuleFactories::routerController) makeRouterControllerFactory();
