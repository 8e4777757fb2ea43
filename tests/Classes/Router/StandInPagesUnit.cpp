// This program's tests open pages of folders it does not link, or before they register their own:
// the stand-ins answer for those (tests/support/StandInPages.h).
#include "support/StandInPages.h"

STAND_IN_PAGES_FOR_THIS_PROGRAM();
