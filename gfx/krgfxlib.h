// The script classes and kr functions of the device layer, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenGfx(KRRegistry* registry);
