#include "binding/krluacall.h"

#include <new>

#include "base/krutil.h"
#include "binding/krargs.h"

// The record lives in the state's registry: {value = error value, frame
// lines...}. One record at a time; each protected call starts without one.
// Per process: only the key's address is used.
static char record_key;
// Whether a record may exist, so that calls that never failed skip the
// registry write on the way in (event dispatch makes one call per handler).
static bool record_held = false;
// The message handler's closure, made once per state. Per process: only
// the key's address is used.
static char handler_key;

// Deep stacks (a runaway recursion) keep their two ends, as Lua's own
// traceback does.
constexpr int kFirstFrames = 12;
constexpr int kLastFrames = 10;

namespace {
struct Frame {
  lua_State* thread;
  int level;
};
}  // namespace

static std::string describe_frame(lua_State* thread, int level) {
  lua_Debug ar;
  lua_getstack(thread, level, &ar);
  lua_getinfo(thread, "Snl", &ar);
  if (*ar.what == 't') return "\t(tail call): ?";
  std::string line = "\t";
  line += ar.short_src;
  if (ar.currentline > 0) line += ":" + std::to_string(ar.currentline);
  line += ": in ";
  if (ar.namewhat && *ar.namewhat) {
    line += std::string("function '") + ar.name + "'";
  } else if (*ar.what == 'm') {
    line += "main chunk";
  } else if (*ar.what == 'C') {
    line += "C function";
  } else {
    line += "function <" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ">";
  }
  return line;
}

static void add_frames(lua_State* thread, int first_level, std::vector<Frame>* frames) {
  lua_Debug ar;
  for (int level = first_level; lua_getstack(thread, level, &ar); ++level) frames->push_back({thread, level});
}

static void forget_record(lua_State* L) {
  if (!record_held) return;
  record_held = false;
  lua_pushlightuserdata(L, &record_key);
  lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the record when it belongs to the value at index; otherwise pushes
// nothing and returns false.
static bool push_record_of(lua_State* L, int index) {
  index = krLuaAbsIndex(L, index);
  lua_pushlightuserdata(L, &record_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "value");
    bool same = lua_rawequal(L, -1, index);
    lua_pop(L, 1);
    if (same) return true;
  }
  lua_pop(L, 1);
  return false;
}

static void record(lua_State* L, int index, const std::vector<Frame>& frames) {
  index = krLuaAbsIndex(L, index);
  lua_pushlightuserdata(L, &record_key);
  lua_newtable(L);
  lua_pushvalue(L, index);
  lua_setfield(L, -2, "value");
  const int count = static_cast<int>(frames.size());
  int line = 0;
  for (int i = 0; i < count; ++i) {
    if (count > kFirstFrames + kLastFrames && i == kFirstFrames) {
      lua_pushliteral(L, "\t...");
      lua_rawseti(L, -2, ++line);
      i = count - kLastFrames;
    }
    lua_pushstring(L, describe_frame(frames[i].thread, frames[i].level).c_str());
    lua_rawseti(L, -2, ++line);
  }
  lua_rawset(L, LUA_REGISTRYINDEX);
  record_held = true;
}

// Out of memory, the error goes on without a traceback.
static void record_frames(lua_State* L, int index, lua_State* thread) {
  try {
    std::vector<Frame> frames;
    if (thread) add_frames(thread, 0, &frames);
    add_frames(L, 1, &frames);
    record(L, index, frames);
  } catch (const std::bad_alloc&) {
  }
}

// The message handler: level 0 is the handler itself.
static int record_traceback(lua_State* L) {
  if (!push_record_of(L, 1)) record_frames(L, 1, nullptr);
  lua_settop(L, 1);
  return 1;  // the error value itself, unchanged
}

int krLuaRaiseThreadError(lua_State* L) {
  lua_State* thread = lua_tothread(L, 1);
  luaL_argcheck(L, thread, 1, "thread expected");
  lua_settop(L, 2);
  record_frames(L, 2, thread);
  lua_settop(L, 2);
  return lua_error(L);
}

static void push_handler(lua_State* L) {
  lua_pushlightuserdata(L, &handler_key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isfunction(L, -1)) return;
  lua_pop(L, 1);
  lua_pushcfunction(L, record_traceback);
  lua_pushlightuserdata(L, &handler_key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

int krLuaPCall(lua_State* L, int nargs, int nresults) {
  forget_record(L);
  int base = lua_gettop(L) - nargs;
  push_handler(L);
  lua_insert(L, base);
  int status = lua_pcall(L, nargs, nresults, base);
  lua_remove(L, base);
  return status;
}

int krLuaCPCall(lua_State* L, lua_CFunction func, void* ud) {
  lua_pushcfunction(L, func);
  lua_pushlightuserdata(L, ud);
  return krLuaPCall(L, 1, 0);
}

std::vector<std::string> krLuaErrorTraceback(lua_State* L, int index) {
  std::vector<std::string> lines;
  if (!push_record_of(L, index)) return lines;
  for (int i = 1;; ++i) {
    lua_rawgeti(L, -1, i);
    if (!lua_isstring(L, -1)) break;
    lines.emplace_back(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  return lines;
}

// The stop handler is the host's, for the whole process; the rest is the
// run's.
static struct {
  KRScriptStopHandler stop = nullptr;
  int depth = 0;          // protected calls under way
  bool reported = false;  // the error unwinding them has been reported
} CALLS;

void krSetScriptStopHandler(KRScriptStopHandler handler) { CALLS.stop = handler; }

// The report of the error value on top: its message and, when recorded, its
// traceback, one line each.
static std::vector<std::string> report_lines(lua_State* L) {
  // Before lua_tostring, which turns a number into a string in place.
  std::vector<std::string> traceback = krLuaErrorTraceback(L, -1);
  std::vector<std::string> lines{lua_isstring(L, -1) ? lua_tostring(L, -1)
                                                     : "Unknown error (error object is not a string)."};
  if (!traceback.empty()) {
    lines.emplace_back("stack traceback:");
    lines.insert(lines.end(), traceback.begin(), traceback.end());
  }
  return lines;
}

void krLuaScriptFailedImpl(lua_State* L, int nresults, const char* file, int line) {
  if (!CALLS.reported) {
    std::string report;
    for (const std::string& text : report_lines(L)) {
      krLog("%s", text.c_str());
      report += text + "\n";
    }
    if (!CALLS.stop) krAbortImpl(file, line);
    CALLS.reported = true;
    CALLS.stop(report);
  }
  // Inside another protected call: that one unwinds as well.
  if (CALLS.depth > 0) lua_error(L);
  CALLS.reported = false;
  lua_pop(L, 1);
  if (nresults == LUA_MULTRET) return;
  for (int i = 0; i < nresults; ++i) lua_pushnil(L);
}

void krLuaCallProtectedImpl(lua_State* L, int nargs, int nresults, const char* file, int line) {
  ++CALLS.depth;
  int status = krLuaPCall(L, nargs, nresults);
  --CALLS.depth;
  if (status != 0) {
    krLuaScriptFailedImpl(L, nresults, file, line);
  } else if (CALLS.depth == 0) {
    // A script caught the error on its way out; the next one is new.
    CALLS.reported = false;
  }
}

// The count and the record were the closed state's calls'.
void krResetCallRunState() {
  record_held = false;
  CALLS.depth = 0;
  CALLS.reported = false;
}
