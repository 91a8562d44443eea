// The saved state file, read back by kr.RestoreState. A file shorter than
// its header or its stated length ends the process with its message by
// design, so only files whose header fits are fed to the restore.
#include "base/krutil.h"
#include "fuzz/krfuzzlua.h"
#include "persist/krpickle.h"
#include "persist/krstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  int64_t length = static_cast<int32_t>(static_cast<uint32_t>(krLoadLE(data, 4)));
  if (length < 0 || length > static_cast<int64_t>(size) - 4) return 0;
  lua_State* L = krFuzzLuaState();
  if (!kr_app_short_name) {
    krFuzzDirectory();  // the game's data directory goes under its HOME
    krSetAppShortName("fuzz");
    krAppDataDir();
  }
  krFuzzWriteFile(".fuzz/krstate", data, size);
  krSetSavedStateScript(L);
  krRestoreState();
  lua_getglobal(L, "kr");
  lua_getfield(L, -1, "state");
  krFuzzRequire(!lua_isnil(L, -1), "a restored state is never nil");
  krFuzzResetLuaState(L);
  return 0;
}
