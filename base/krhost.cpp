/*
 * Holds the flags' storage and their reset; the constants feed both the initialisers and
 * krResetHostFlags, so a default changed here changes a fresh process and a reset run alike.
 */
#include "base/krhost.h"

namespace {
constexpr bool kVsync = true;
constexpr double kFixedUpdateTime = 1.0 / 60.0;
constexpr bool kShowMouseCursor = true;
constexpr bool kWindowResizable = false;
}  // namespace

bool kr_quit = false;
// Per process: the window's mode, which a new game's config reads.
bool kr_fullscreen = false;
bool kr_vsync = kVsync;
double kr_fixed_update_time = kFixedUpdateTime;
bool kr_show_mouse_cursor = kShowMouseCursor;
bool kr_window_resizable = kWindowResizable;

void krResetHostFlags() {
  kr_quit = false;
  kr_vsync = kVsync;
  kr_fixed_update_time = kFixedUpdateTime;
  kr_show_mouse_cursor = kShowMouseCursor;
  kr_window_resizable = kWindowResizable;
}
