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
};
static_assert(KR_KEY_BACK == 57, "key codes are part of the script interface");
