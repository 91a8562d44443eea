// The script classes and kr functions of saved state, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "persist/krpersistlib.h"

#define KR_PERSIST_CLASSES(X)

#define KR_PERSIST_FUNCTIONS(X) \
  X(SaveState)                  \
  X(RestoreState)               \
  X(WriteSaveFile)              \
  X(ReadSaveFile)               \
  X(ListSaveFiles)              \
  X(RemoveSaveFile)

void krOpenPersist(KRRegistry* registry) { KR_REGISTER(registry, KR_PERSIST_CLASSES, KR_PERSIST_FUNCTIONS); }
