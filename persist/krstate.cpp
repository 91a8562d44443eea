#include "persist/krstate.h"

void krSaveState() {}
