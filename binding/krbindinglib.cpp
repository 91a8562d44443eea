// The script classes and kr functions of the binding, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "binding/krbindinglib.h"

#define KR_BINDING_CLASSES(X) \
  X(KRObject)

#define KR_BINDING_FUNCTIONS(X)

void krOpenBinding(KRRegistry* registry) { KR_REGISTER(registry, KR_BINDING_CLASSES, KR_BINDING_FUNCTIONS); }
