// The check that follows OpenAL calls: a pending error is logged with the
// place of the check and otherwise ignored.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

// The OpenAL 1.1 name of an error code, or "unknown".
const char* krALErrorName(ALenum code);
const char* krALCErrorName(ALCenum code);
void krALLogError(const char* name, const char* file, int line);
// Reads and clears the pending error; true when there was none.
bool krALCheck(const char* file, int line);
// The same for device and context calls, whose errors belong to the device:
// the context's error state is out of reach while none is current.
bool krALCCheck(ALCdevice* device, const char* file, int line);

#define KR_AL_CHECK() krALCheck(__FILE__, __LINE__)
#define KR_ALC_CHECK(device) krALCCheck(device, __FILE__, __LINE__)
