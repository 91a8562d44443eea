/*
 * Turns GLFW's key codes, mouse buttons and typed code points into engine values, and resolves the
 * key names scripts poll into GLFW key codes. Name lookup has no reverse table: krGLFWKeysForName
 * runs krKeyFromGLFW over the GLFW code range and keeps the codes that land on the wanted key, so
 * a mapping changed there changes events and polling together. Nothing here keeps state between
 * calls.
 */
#include "app/krkeys.h"

#include <cstring>
#include <string>

// Only the key codes are wanted.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "scene/krevent.h"

KRKey krKeyFromGLFW(int key) {
  // The four ranges are mapped by offset, which needs both enums to number them in the same
  // unbroken order: GLFW_KEY_C is two past GLFW_KEY_A and becomes KR_KEY_A + 2.
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return KRKey(KR_KEY_0 + (key - GLFW_KEY_0));
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return KRKey(KR_KEY_A + (key - GLFW_KEY_A));
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F24) return KRKey(KR_KEY_F1 + (key - GLFW_KEY_F1));
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return KRKey(KR_KEY_KP0 + (key - GLFW_KEY_KP_0));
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
    // Backspace and Delete merge into one engine key here; only polled_keys can still tell them
    // apart.
    case GLFW_KEY_BACKSPACE: return KR_KEY_DEL;
    case GLFW_KEY_DELETE: return KR_KEY_DEL;
    // Both keys of a pair give one code; krKeySideFromGLFW recovers which one it was from the same
    // GLFW code.
    case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_RIGHT_SHIFT: return KR_KEY_SHIFT;
    case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_RIGHT_CONTROL: return KR_KEY_CTRL;
    case GLFW_KEY_LEFT_ALT: case GLFW_KEY_RIGHT_ALT: return KR_KEY_ALT;
    case GLFW_KEY_LEFT_SUPER: case GLFW_KEY_RIGHT_SUPER: return KR_KEY_SUPER;
    case GLFW_KEY_CAPS_LOCK: return KR_KEY_CAPSLOCK;
    case GLFW_KEY_HOME: return KR_KEY_HOME;
    case GLFW_KEY_END: return KR_KEY_END;
    case GLFW_KEY_PAGE_UP: return KR_KEY_PAGEUP;
    case GLFW_KEY_PAGE_DOWN: return KR_KEY_PAGEDOWN;
    case GLFW_KEY_INSERT: return KR_KEY_INSERT;
    case GLFW_KEY_KP_DECIMAL: return KR_KEY_KP_DECIMAL;
    case GLFW_KEY_KP_DIVIDE: return KR_KEY_KP_DIVIDE;
    case GLFW_KEY_KP_MULTIPLY: return KR_KEY_KP_MULTIPLY;
    case GLFW_KEY_KP_SUBTRACT: return KR_KEY_KP_SUBTRACT;
    case GLFW_KEY_KP_ADD: return KR_KEY_KP_ADD;
    case GLFW_KEY_KP_ENTER: return KR_KEY_KP_ENTER;
    case GLFW_KEY_KP_EQUAL: return KR_KEY_KP_EQUAL;
    default: return KR_KEY_UNKNOWN;
  }
}

KRKeySide krKeySideFromGLFW(int key) {
  switch (key) {
    case GLFW_KEY_LEFT_SHIFT: case GLFW_KEY_LEFT_CONTROL: case GLFW_KEY_LEFT_ALT: case GLFW_KEY_LEFT_SUPER:
      return KR_SIDE_LEFT;
    case GLFW_KEY_RIGHT_SHIFT: case GLFW_KEY_RIGHT_CONTROL: case GLFW_KEY_RIGHT_ALT: case GLFW_KEY_RIGHT_SUPER:
      return KR_SIDE_RIGHT;
    default: return KR_SIDE_NONE;
  }
}

std::string krUTF8FromCodepoint(unsigned int c) {
  std::string text;
  // Zero also gives an empty text, so no NUL byte ends up in the string.
  if (c == 0) return text;
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three-byte form, with the shift binding tighter than the or: U+20AC gives 0xE0 | 2, 0x80 |
    // 0x02 and 0x80 | 0x2C, the bytes E2 82 AC.
    if (c >= 0xD800 && c <= 0xDFFF) return "";
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  // A value above 0x10FFFF matched no branch, so the text is still empty.
  return text;
}

int krButtonFromGLFW(int button) {
  // Shifting by one keeps 0 free for "other": GLFW button 7 becomes 8, while 8 and negative values
  // become 0.
  return (button >= 0 && button <= 7) ? button + 1 : 0;
}

// --- polled key names ---

namespace {
struct PolledKey {
  const char* name;
  int glfw_key;
};

// Keys events report under a shared name ("del", or "shift" with a side),
// each on its own.
const PolledKey polled_keys[] = {
    {"backspace", GLFW_KEY_BACKSPACE},      {"delete", GLFW_KEY_DELETE},
    {"lshift", GLFW_KEY_LEFT_SHIFT},        {"rshift", GLFW_KEY_RIGHT_SHIFT},
    {"lctrl", GLFW_KEY_LEFT_CONTROL},       {"rctrl", GLFW_KEY_RIGHT_CONTROL},
    {"lalt", GLFW_KEY_LEFT_ALT},            {"ralt", GLFW_KEY_RIGHT_ALT},
    {"lsuper", GLFW_KEY_LEFT_SUPER},        {"rsuper", GLFW_KEY_RIGHT_SUPER},
};

// The event key of a name, allowing a lower-case letter; false if none.
bool event_key(const char* name, KRKey* key) {
  std::string spelled = name;
  // Only a lone letter is folded, "a" to "A"; longer names must match the table's spelling
  // exactly, case included.
  if (spelled.size() == 1 && spelled[0] >= 'a' && spelled[0] <= 'z') {
    spelled[0] = static_cast<char>(spelled[0] - 'a' + 'A');
  }
  // The table ends at an entry with a null name.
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

// True with an empty list means the name is known but no GLFW key produces it, so callers must go
// by the result and not by the list's size.
bool krGLFWKeysForName(const char* name, std::vector<int>* keys) {
  keys->clear();
  KRKey key;
  if (event_key(name, &key)) {
    // GLFW_KEY_SPACE is the lowest real key code, which leaves out GLFW_KEY_UNKNOWN (-1). For
    // "shift" the scan collects the left and the right Shift code.
    for (int code = GLFW_KEY_SPACE; code <= GLFW_KEY_LAST; ++code) {
      if (krKeyFromGLFW(code) == key) keys->push_back(code);
    }
    return true;
  }
  // Reached only when no event key has the name, so an event name wins over an equal one here.
  for (const PolledKey& polled : polled_keys) {
    if (strcmp(polled.name, name) != 0) continue;
    keys->push_back(polled.glfw_key);
    return true;
  }
  return false;
}
