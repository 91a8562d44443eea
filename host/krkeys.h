// Translation of window-toolkit input codes into engine input codes.
#pragma once

#include "scene/krkey.h"

// GLFW 3 key code to engine key; anything unmapped is KR_KEY_UNKNOWN.
KRKey krKeyFromGLFW(int glfw_key);
// GLFW 3 mouse button (0 = left) to engine button (1 = left, 0 = other).
int krButtonFromGLFW(int glfw_button);
