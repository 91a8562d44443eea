// The script classes and kr functions of the game services, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenServices(KRRegistry* registry);
