// tessaraInfo is a plain record; its accessors are inline.
#include "tessaraInfo.h"
