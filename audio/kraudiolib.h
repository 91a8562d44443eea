// The script classes and kr functions of audio, for the runtime's list of
// libraries.
#pragma once

#include "binding/krlibrary.h"

void krOpenAudio(KRRegistry* registry);
