#include "app/krkeys.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Only the key codes are wanted.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "scene/krevent.h"

KRKey krKeyFromGLFW(int key) {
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
    case GLFW_KEY_BACKSPACE: return KR_KEY_DEL;
    case GLFW_KEY_DELETE: return KR_KEY_DEL;
    default: return KR_KEY_UNKNOWN;
  }
}

int krButtonFromGLFW(int button) {
  return (button >= 0 && button <= 7) ? button + 1 : 0;
}

// --- polled key names ---

namespace {
struct PolledKey {
  const char* name;
  int glfw_keys[2];  // a second key of 0 means none
};

// Keys events report as "unknown", by the names kr.IsKeyDown knows them.
const PolledKey polled_keys[] = {
    {"shift", {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT}},
    {"ctrl", {GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL}},
    {"alt", {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT}},
    {"super", {GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER}},
    {"home", {GLFW_KEY_HOME, 0}},
    {"end", {GLFW_KEY_END, 0}},
    {"pageup", {GLFW_KEY_PAGE_UP, 0}},
    {"pagedown", {GLFW_KEY_PAGE_DOWN, 0}},
    {"insert", {GLFW_KEY_INSERT, 0}},
    {"backspace", {GLFW_KEY_BACKSPACE, 0}},
    {"delete", {GLFW_KEY_DELETE, 0}},
    {"kpenter", {GLFW_KEY_KP_ENTER, 0}},
};

// "f1" to "f12" and "kp0" to "kp9": a prefix and a number from first to last.
struct NumberedKeys {
  const char* prefix;
  int first, last;
  int first_glfw_key;
};
const NumberedKeys numbered_keys[] = {
    {"f", 1, 12, GLFW_KEY_F1},
    {"kp", 0, 9, GLFW_KEY_KP_0},
};

int numbered_glfw_key(const char* name) {
  for (const NumberedKeys& keys : numbered_keys) {
    size_t length = strlen(keys.prefix);
    if (strncmp(name, keys.prefix, length) != 0) continue;
    const char* digits = name + length;
    // One or two decimal digits, without a leading zero: "f01" is no key.
    size_t count = strlen(digits);
    if (count < 1 || count > 2 || strspn(digits, "0123456789") != count || (count == 2 && digits[0] == '0')) {
      continue;
    }
    int number = atoi(digits);
    if (number >= keys.first && number <= keys.last) return keys.first_glfw_key + number - keys.first;
  }
  return 0;
}

// The event key of a name, allowing a lower-case letter; false if none.
bool event_key(const char* name, KRKey* key) {
  std::string spelled = name;
  if (spelled.size() == 1 && spelled[0] >= 'a' && spelled[0] <= 'z') {
    spelled[0] = static_cast<char>(spelled[0] - 'a' + 'A');
  }
  for (const KREnumName* entry = kr_key_names; entry->name; ++entry) {
    if (spelled == entry->name) {
      *key = static_cast<KRKey>(entry->value);
      return true;
    }
  }
  return false;
}
}  // namespace

const char kr_key_name_examples[] = "\"A\", \"7\", \"space\", \"left\", \"shift\", \"ctrl\", \"f1\", \"kp0\"";

bool krGLFWKeysForName(const char* name, std::vector<int>* keys) {
  keys->clear();
  KRKey key;
  if (event_key(name, &key)) {
    for (int code = GLFW_KEY_SPACE; code <= GLFW_KEY_LAST; ++code) {
      if (krKeyFromGLFW(code) == key) keys->push_back(code);
    }
    return true;
  }
  for (const PolledKey& polled : polled_keys) {
    if (strcmp(polled.name, name) != 0) continue;
    for (int code : polled.glfw_keys) {
      if (code) keys->push_back(code);
    }
    return true;
  }
  int code = numbered_glfw_key(name);
  if (code) keys->push_back(code);
  return code != 0;
}
