// The script classes and kr functions of the desktop program, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenApp(KRRegistry* registry);
