/*
 * Maps GLFW key and button codes to the engine's own: by offset for digits and letters, by a
 * switch for single keys, by a shift of one for buttons.
 */
#include "host/krkeys.h"

#include <GLFW/glfw3.h>

KRKey krKeyFromGLFW(int key) {
  // Needs the digits, and below them the letters, to be consecutive in KRKey as they are in GLFW.
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return KRKey(KR_KEY_0 + (key - GLFW_KEY_0));
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return KRKey(KR_KEY_A + (key - GLFW_KEY_A));
  switch (key) {
    case GLFW_KEY_SPACE: return KR_KEY_SPACE;
    case GLFW_KEY_APOSTROPHE: return KR_KEY_APOSTROPHE;
    case GLFW_KEY_COMMA: return KR_KEY_COMMA;
    case GLFW_KEY_MINUS: return KR_KEY_MINUS;
    case GLFW_KEY_PERIOD: return KR_KEY_PERIOD;
    case GLFW_KEY_SLASH: return KR_KEY_SLASH;
    case GLFW_KEY_SEMICOLON: return KR_KEY_SEMICOLON;
    case GLFW_KEY_EQUAL: return KR_KEY_PLUS;
    case GLFW_KEY_LEFT_BRACKET: return KR_KEY_LEFT_BRACKET;
    case GLFW_KEY_BACKSLASH: return KR_KEY_BACKSLASH;
    case GLFW_KEY_RIGHT_BRACKET: return KR_KEY_RIGHT_BRACKET;
    case GLFW_KEY_GRAVE_ACCENT: return KR_KEY_GRAVE;
    case GLFW_KEY_ESCAPE: return KR_KEY_ESC;
    case GLFW_KEY_UP: return KR_KEY_UP;
    case GLFW_KEY_DOWN: return KR_KEY_DOWN;
    case GLFW_KEY_LEFT: return KR_KEY_LEFT;
    case GLFW_KEY_RIGHT: return KR_KEY_RIGHT;
    case GLFW_KEY_TAB: return KR_KEY_TAB;
    case GLFW_KEY_ENTER: return KR_KEY_ENTER;
    // Shares its code with Delete, so the engine cannot tell the two apart.
    case GLFW_KEY_BACKSPACE: return KR_KEY_DEL;
    case GLFW_KEY_DELETE: return KR_KEY_DEL;
    default: return KR_KEY_UNKNOWN;
  }
}

int krButtonFromGLFW(int button) {
  // Results run from 1 to 8, which leaves 0 free for anything out of range.
  return (button >= 0 && button <= 7) ? button + 1 : 0;
}
