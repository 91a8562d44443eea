/*
 * Fetches pending OpenAL errors and logs them by name with the caller's file and line. The current
 * context and the device keep separate error states, so each has its own check and name table,
 * while both share one log line.
 */
#include "audio/kralcheck.h"

#include "base/krutil.h"

const char* krALErrorName(ALenum code) {
  switch (code) {
    case AL_INVALID_NAME:
      return "AL_INVALID_NAME";
    case AL_INVALID_ENUM:
      return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE:
      return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION:
      return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY:
      return "AL_OUT_OF_MEMORY";
    default:
      return "unknown";
  }
}

// Kept apart from the AL table because the two APIs reuse the same numbers: 0xA001 is an invalid
// name in one and an invalid device in the other.
const char* krALCErrorName(ALCenum code) {
  switch (code) {
    case ALC_INVALID_DEVICE:
      return "ALC_INVALID_DEVICE";
    case ALC_INVALID_CONTEXT:
      return "ALC_INVALID_CONTEXT";
    case ALC_INVALID_ENUM:
      return "ALC_INVALID_ENUM";
    case ALC_INVALID_VALUE:
      return "ALC_INVALID_VALUE";
    case ALC_OUT_OF_MEMORY:
      return "ALC_OUT_OF_MEMORY";
    default:
      return "unknown";
  }
}

void krALLogError(const char* name, const char* file, int line) {
  krLog("%s:%d: OpenAL error: %s", file, line, name);
}

// OpenAL keeps the first error until it is read, so a check after several calls reports the
// earliest failure.
bool krALCheck(const char* file, int line) {
  ALenum code = alGetError();
  if (code == AL_NO_ERROR) return true;
  krALLogError(krALErrorName(code), file, line);
  return false;
}

bool krALCCheck(ALCdevice* device, const char* file, int line) {
  ALCenum code = alcGetError(device);
  if (code == ALC_NO_ERROR) return true;
  krALLogError(krALCErrorName(code), file, line);
  return false;
}
