// The script classes and kr functions of the desktop program, one line each, in the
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

void krOpenApp(KRRegistry* registry) { KR_REGISTER(registry, KR_APP_CLASSES, KR_APP_FUNCTIONS); }
