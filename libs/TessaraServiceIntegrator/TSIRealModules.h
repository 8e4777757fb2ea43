#pragma once
// The modules the integrator drives in the application (tests plug in fakes instead).
#include "TSIModuleInterfaces.h"

// Every factory of the real modules that exist; an empty slot means the module is not offered yet
// (the integrator then answers NO to what needs it).
TSIModuleFactories defaultModuleFactories();
