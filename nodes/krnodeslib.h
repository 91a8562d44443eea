// The script classes and kr functions of the node library, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenNodes(KRRegistry* registry);
