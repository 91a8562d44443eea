// The check that follows OpenAL calls: a pending error is logged with the
// place of the check and otherwise ignored.
#pragma once

#include <AL/al.h>

// The OpenAL 1.1 name of an error code, or "unknown".
const char* krALErrorName(ALenum code);
void krALLogError(ALenum code, const char* file, int line);
// Reads and clears the pending error; true when there was none.
bool krALCheck(const char* file, int line);

#define KR_AL_CHECK() krALCheck(__FILE__, __LINE__)
