// The script classes and kr functions of physics, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenPhysics(KRRegistry* registry);
