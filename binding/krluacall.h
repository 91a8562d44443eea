// Calls from the engine into scripts.
//
// Every protected call here records the traceback of a failure while the
// failing stack still exists. The engine re-raises the same error value
// through its own protected calls (an action pass, event dispatch); a value
// that already has a record keeps it, so the report at the top shows the
// script's own frames, innermost first, however many engine calls it left.
#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

// lua_pcall with the recording message handler: the status, and on failure
// the error value on top.
int krLuaPCall(lua_State* L, int nargs, int nresults);
// The same for a C function called with ud as its one argument (a light
// userdata), as lua_cpcall calls it.
int krLuaCPCall(lua_State* L, lua_CFunction func, void* ud);

// The traceback lines recorded for the error value at index, innermost frame
// first; empty when that value has none.
std::vector<std::string> krLuaErrorTraceback(lua_State* L, int index);

// Script function (thread, message): raises message, the error of a failed
// coroutine, with the coroutine's own frames in front of the resumer's.
int krLuaRaiseThreadError(lua_State* L);

// Calls the function below its nargs arguments; on error logs the message
// and its traceback and aborts, naming the caller's source file.
void krLuaCallProtectedImpl(lua_State* L, int nargs, int nresults, const char* file, int line);
#define krLuaCallProtected(L, nargs, nresults) \
  krLuaCallProtectedImpl(L, nargs, nresults, __FILE__, __LINE__)

// The failure of a script the engine ran, with the error value on top:
// logs the message and its traceback, then aborts, naming the source file.
void krLuaScriptFailedImpl(lua_State* L, int nresults, const char* file, int line);
#define krLuaScriptFailed(L) krLuaScriptFailedImpl(L, 0, __FILE__, __LINE__)

// With a handler, a script error does not end the process: once logged, the
// report (its lines, each ended by a newline) goes to the handler, the
// protected calls under way unwind, and the outermost returns with nils for
// its results. The scripts that follow are the handler's business.
using KRScriptStopHandler = void (*)(const std::string& report);
void krSetScriptStopHandler(KRScriptStopHandler handler);
