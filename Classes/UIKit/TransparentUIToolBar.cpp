#include "TransparentUIToolBar.h"
