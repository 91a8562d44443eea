#include "base/krhost.h"

bool kr_quit = false;
bool kr_fullscreen = false;
bool kr_vsync = true;
double kr_fixed_update_time = 1.0 / 60.0;
bool kr_show_mouse_cursor = true;
bool kr_window_resizable = false;
