// Engine key codes, as scripts see them in the "key" field of kr.Event.
#pragma once

enum KRKey {
  KR_KEY_UNKNOWN = 0,
  KR_KEY_0 = 1,   // "0" to "9" are consecutive
  KR_KEY_A = 11,  // "A" to "Z" are consecutive
  KR_KEY_SPACE = 37,
  KR_KEY_TAB,
  KR_KEY_ENTER,
  KR_KEY_UP,
  KR_KEY_DOWN,
  KR_KEY_LEFT,
  KR_KEY_RIGHT,
  KR_KEY_RIGHT_BRACKET,
  KR_KEY_LEFT_BRACKET,
  KR_KEY_BACKSLASH,
  KR_KEY_SEMICOLON,
  KR_KEY_APOSTROPHE,
  KR_KEY_COMMA,
  KR_KEY_PERIOD,
  KR_KEY_SLASH,
  KR_KEY_PLUS,
  KR_KEY_MINUS,
  KR_KEY_GRAVE,
  KR_KEY_DEL,
  KR_KEY_ESC,
  KR_KEY_BACK,
  // Keys that once arrived as "unknown", named as kr.IsKeyDown names them.
  KR_KEY_SHIFT,
  KR_KEY_CTRL,
  KR_KEY_ALT,
  KR_KEY_SUPER,
  KR_KEY_CAPSLOCK,
  KR_KEY_HOME,
  KR_KEY_END,
  KR_KEY_PAGEUP,
  KR_KEY_PAGEDOWN,
  KR_KEY_INSERT,
  KR_KEY_F1,  // "f1" to "f24" are consecutive
  KR_KEY_KP0 = KR_KEY_F1 + 24,  // "kp0" to "kp9" are consecutive
  KR_KEY_KP_DECIMAL = KR_KEY_KP0 + 10,
  KR_KEY_KP_DIVIDE,
  KR_KEY_KP_MULTIPLY,
  KR_KEY_KP_SUBTRACT,
  KR_KEY_KP_ADD,
  KR_KEY_KP_ENTER,
  KR_KEY_KP_EQUAL,
  KR_KEY_COUNT
};
static_assert(KR_KEY_BACK == 57, "key codes are part of the script interface");

// Which of a left and right pair a key event came from, where the keyboard
// has two (Shift, Ctrl, Alt, Super).
enum KRKeySide { KR_SIDE_NONE = 0, KR_SIDE_LEFT, KR_SIDE_RIGHT };
