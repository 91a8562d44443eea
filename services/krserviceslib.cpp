// The script classes and kr functions of the game services, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "services/krserviceslib.h"

#define KR_SERVICES_CLASSES(X) \
  X(KRHTTPRequest)             \
  X(KRRandomGenerator)

#define KR_SERVICES_FUNCTIONS(X) \
  X(FromJSON)                    \
  X(ToJSON)                      \
  X(NextRandomInt)               \
  X(NextRandomNumber)            \
  X(NextRandomBool)              \
  X(Secret)

void krOpenServices(KRRegistry* registry) { KR_REGISTER(registry, KR_SERVICES_CLASSES, KR_SERVICES_FUNCTIONS); }
