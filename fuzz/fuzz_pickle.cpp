// Pickle bytes through the value decoder; every value it yields can be
// pickled again.
#include "fuzz/krfuzzlua.h"
#include "persist/krpickle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 24) return 0;
  lua_State* L = krFuzzLuaState();
  KRUnpickler unpickler(data, static_cast<int32_t>(size));
  krUnpickleValue(L, &unpickler);
  KRPickler pickler;
  krFuzzRequire(krPickleValue(L, &pickler) == nullptr, "a decoded value pickles again");
  krFuzzResetLuaState(L);
  return 0;
}
