// Translation of window-toolkit input codes into engine input codes, and the
// key names scripts poll with kr.IsKeyDown.
#pragma once

#include <string>
#include <vector>

#include "scene/krkey.h"

// GLFW 3 key code to engine key; anything unmapped is KR_KEY_UNKNOWN.
KRKey krKeyFromGLFW(int glfw_key);
// Left or right for the keys a keyboard has two of, else KR_SIDE_NONE.
KRKeySide krKeySideFromGLFW(int glfw_key);
// A typed character (a Unicode code point) as UTF-8; empty for a value that
// is no character (a surrogate half, or beyond U+10FFFF).
std::string krUTF8FromCodepoint(unsigned int codepoint);
// GLFW 3 mouse button (0 = left) to engine button (1 = left, 0 = other).
int krButtonFromGLFW(int glfw_button);

// The GLFW keys a polled key name stands for: an event key name (including
// "unknown") covers every GLFW key that events report under it ("shift" is
// either Shift, "back" none), a single lower-case letter is its upper-case
// name, "backspace" and "delete" tell apart the keys events call "del", and
// "lshift", "rshift" and the like the two keys of a pair.
// False for a name that is none of these.
bool krGLFWKeysForName(const char* name, std::vector<int>* keys);
// A few valid names, for the message that refuses another.
extern const char kr_key_name_examples[];
