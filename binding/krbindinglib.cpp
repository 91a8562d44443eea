// The script classes, kr functions and run-state resets of the binding, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "binding/krbindinglib.h"

#define KR_BINDING_CLASSES(X) \
  X(KRObject)

#define KR_BINDING_FUNCTIONS(X)

#define KR_BINDING_RUN_STATE(X) \
  X(krResetNumLiveObjects)      \
  X(krResetCallRunState)

void krOpenBinding(KRRegistry* registry) {
  KR_REGISTER(registry, KR_BINDING_CLASSES, KR_BINDING_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_BINDING_RUN_STATE);
}
