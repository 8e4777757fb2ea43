#pragma once
// The tunnel worker's path map as the integrator reads it: keyed "%d%ld%ld" = tunnel index (0 first
// tunnel and direct paths, 1 second relay tunnel), connection type (1 local, 2 external address,
// 3 relay), service bit (1 HTTP, 2 HTTPS, 4 live view, 8 playback); "031" is the HTTP path of the
// first relay tunnel. The end point record is the worker's own.
#include "libs/tunnelWorker/tunnelInfo.h"

using TSIServcInfo = tunnelInfoDic;
