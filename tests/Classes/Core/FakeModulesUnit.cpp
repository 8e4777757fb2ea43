// The integrator's fake modules (a tunnel worker that reports scripted paths to 127.0.0.1, and the
// other recording stand-ins), built into this program too: the hub's cloud roads reach the simulated
// cloud, camera and recorder through them.
#include "libs/TessaraServiceIntegrator/fakes/FakeModules.cpp"
