#include "persist/krstate.h"

#include <new>

#include "base/krutil.h"
#include "binding/krbarrier.h"
#include "binding/krfunctions.h"
#include "persist/krpickle.h"
#include "persist/krstore.h"

static const char kStateKey[] = "krstate";

static struct {
  lua_State* L = nullptr;
} SAVED;

void krSetSavedStateScript(lua_State* L) { SAVED.L = L; }

// Pushes kr.state, or nil when kr is not a table. Raw access: no metamethod
// may raise an error outside a protected call.
static void push_state(lua_State* L) {
  lua_getglobal(L, "kr");
  if (lua_istable(L, -1)) {
    lua_pushliteral(L, "state");
    lua_rawget(L, -2);
  } else {
    lua_pushnil(L);
  }
  lua_remove(L, -2);
}

static KRPickler* pickle_state(lua_State* L, const char** error) {
  push_state(L);
  KRPickler* pickler = nullptr;
  try {
    pickler = new KRPickler();
    *error = krPickleValue(L, pickler);
  } catch (const std::bad_alloc&) {
    *error = kKRNotEnoughMemory;
  }
  lua_pop(L, 1);
  if (*error) {
    delete pickler;
    return nullptr;
  }
  return pickler;
}

static void unpickle_state(lua_State* L, KRUnpickler* unpickler) {
  lua_getglobal(L, "kr");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushliteral(L, "state");
  if (unpickler) {
    krUnpickleValue(L, unpickler);
  } else {
    lua_pushnil(L);
  }
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
  }
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

KRPickler* krLuaPickleState() {
  if (!SAVED.L) return nullptr;
  const char* error;
  KRPickler* pickler = pickle_state(SAVED.L, &error);
  if (!pickler) krLog("Error: kr.state is not saved: %s", error);
  return pickler;
}

void krLuaUnpickleState(KRUnpickler* unpickler) {
  if (SAVED.L) unpickle_state(SAVED.L, unpickler);
}

static bool state_is_nil(lua_State* L) {
  push_state(L);
  bool nil = lua_isnil(L, -1);
  lua_pop(L, 1);
  return nil;
}

// A game that never restored its state does not overwrite the stored one.
void krSaveState() {
  if (!SAVED.L || state_is_nil(SAVED.L)) return;
  KRPickler* pickler = krLuaPickleState();
  if (!pickler) return;
  krStorePickledData(kStateKey, pickler);
  delete pickler;
}

// A state read only in part would be saved back in part: the file is kept
// aside instead, and the game starts as on its first run.
static void restore_state(lua_State* L) {
  KRUnpickler* unpickler = krRetrievePickledData(kStateKey);
  unpickle_state(L, unpickler);
  if (unpickler && unpickler->damaged()) {
    krSetAsideDamagedData(kStateKey, "its pickle ends early or is malformed");
    unpickle_state(L, nullptr);
  }
  delete unpickler;
}

void krRestoreState() {
  if (SAVED.L) restore_state(SAVED.L);
}

// kr.SaveState stores whatever kr.state holds, nil included.
KR_FUNCTION(SaveState) {
  const char* error;
  KRPickler* pickler = pickle_state(L, &error);
  if (!pickler) return luaL_error(L, "%s", error);
  krStorePickledData(kStateKey, pickler);
  delete pickler;
  return 0;
}

KR_FUNCTION(RestoreState) {
  restore_state(L);
  return 0;
}

// The state whose kr.state is saved has closed.
void krResetSavedStateRunState() { SAVED.L = nullptr; }
