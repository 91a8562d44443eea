// The Lua side of karvel --test (app/lib/krgametest.lua), embedded at build
// time.
#pragma once

extern const char kr_game_test_text[];
