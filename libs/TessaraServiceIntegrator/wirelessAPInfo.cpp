// wirelessAPInfo is a plain record; its accessors are inline.
#include "wirelessAPInfo.h"
