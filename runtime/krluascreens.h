// Screens the runtime shows in place of the game, embedded at build time
// from runtime/screens/*.lua.
#pragma once

// Run in a fresh library state with the report of a script error as its one
// argument.
extern const char kr_stopped_screen_text[];
