// The script classes and kr functions of the scene graph, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenScene(KRRegistry* registry);
