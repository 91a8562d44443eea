// The script classes, kr functions and run-state resets of saved state, one line each, in the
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

#define KR_PERSIST_RUN_STATE(X) X(krResetSavedStateRunState)

void krOpenPersist(KRRegistry* registry) {
  KR_REGISTER(registry, KR_PERSIST_CLASSES, KR_PERSIST_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_PERSIST_RUN_STATE);
}
