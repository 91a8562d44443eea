#include "audio/kralcheck.h"

#include "host/krutil.h"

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

void krALLogError(ALenum code, const char* file, int line) {
  krLog("%s:%d: OpenAL error: %s", file, line, krALErrorName(code));
}

bool krALCheck(const char* file, int line) {
  ALenum code = alGetError();
  if (code == AL_NO_ERROR) return true;
  krALLogError(code, file, line);
  return false;
}
