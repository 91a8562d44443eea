// The script classes and kr functions of saved state, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenPersist(KRRegistry* registry);
