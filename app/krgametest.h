// karvel --test GAME: runs the game's own tests, GAME/tests/test_*.lua, on
// the real engine in a real window. Every test starts the game afresh with
// no saved state, drives it step by step with keys and pointer input at
// world positions, and checks fields, kr.state and the frame against stored
// pictures. One line per test; the exit status is 1 when any failed.
#pragma once

struct KRCommandLine;
class KRClient;

int krGameTestMain(KRClient& client, const KRCommandLine& command_line);
