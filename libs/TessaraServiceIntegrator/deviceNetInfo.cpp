// deviceNetInfo is a plain record; its accessors and the copy from another record are inline.
#include "deviceNetInfo.h"
