// The integrator's fake modules (a tunnel worker that reports scripted paths to 127.0.0.1), built
// into this program: the tablet's recorder channel pages reach the simulated recorder through them.
#include "libs/TessaraServiceIntegrator/fakes/FakeModules.cpp"
