// The script classes, kr functions and run-state resets of the runtime, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "runtime/krruntimelib.h"

// Empty, since the runtime adds no script classes, but KR_REGISTER below still takes a class list
// as its second argument.
#define KR_RUNTIME_CLASSES(X)

// SaveScreenshot here is the bare name that KR_FUNCTION defines in runtime/krscreenshot.cpp.
#define KR_RUNTIME_FUNCTIONS(X) \
  X(SetStartScript)             \
  X(SetViewPort)                \
  X(SetDesignScreenSize)        \
  X(SetRefreshParams)           \
  X(SetLetterBox)               \
  X(SetOrientation)             \
  X(SetFullScreen)              \
  X(IsFullScreen)               \
  X(SetShowMouseCursor)         \
  X(Quit)                       \
  X(GameCenterAvailable)        \
  X(SubmitScore)                \
  X(SubmitAchievement)          \
  X(ShowLeaderboard)            \
  X(OpenURL)                    \
  X(SetAppShortName)            \
  X(SampleAccelerometer)        \
  X(ReadGamePadState)           \
  X(ReadFile)                   \
  X(SaveScreenshot)

// krResetRandomRunState seeds random() again with the run's seed and krResetScreenshotRunState
// forgets pending screenshots, so neither carries over into the next run.
#define KR_RUNTIME_RUN_STATE(X) \
  X(krResetAppDataRunState)     \
  X(krResetHostFlags)           \
  X(krResetScreenshotRunState)  \
  X(krResetRandomRunState)      \
  X(krResetRuntimeRunState)

void krOpenRuntime(KRRegistry* registry) {
  KR_REGISTER(registry, KR_RUNTIME_CLASSES, KR_RUNTIME_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_RUNTIME_RUN_STATE);
}
