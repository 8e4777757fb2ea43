#include "NSNull_string.h"
