// The script classes, kr functions and run-state resets of the desktop program, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "app/krapplib.h"

#define KR_APP_CLASSES(X)

#define KR_APP_FUNCTIONS(X) \
  X(IsKeyDown)              \
  X(SetWindowTitle)         \
  X(GetFPS)                 \
  X(SetWindowResizable)     \
  X(GetWindowSize)          \
  X(GetDesktopSize)         \
  X(HasFocus)               \
  X(GetMousePosition)       \
  X(IsMouseDown)            \
  X(GetStats)

#define KR_APP_RUN_STATE(X) X(krResetWindowRunState)

void krOpenApp(KRRegistry* registry) {
  KR_REGISTER(registry, KR_APP_CLASSES, KR_APP_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_APP_RUN_STATE);
}
