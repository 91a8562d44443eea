// Process-wide flags that scripts set through the kr functions and the host reads.
#pragma once

extern bool kr_quit;
extern bool kr_fullscreen;
extern bool kr_vsync;
extern double kr_fixed_update_time;
extern bool kr_show_mouse_cursor;
// Whether the player may resize the window; fixed by default.
extern bool kr_window_resizable;

// Every flag but kr_fullscreen back to a fresh process's value: a run-state
// reset of the runtime, which owns the setters (binding/krlibrary.h). The
// window learns the values from the application's reset, which runs after.
void krResetHostFlags();
