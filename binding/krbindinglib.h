// The script classes and kr functions of the binding, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenBinding(KRRegistry* registry);
