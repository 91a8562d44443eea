// The script classes and kr functions of the runtime, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenRuntime(KRRegistry* registry);
