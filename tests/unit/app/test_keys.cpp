/*
 * Checks the lookup from a key name to the GLFW keys it stands for, the opposite direction to the
 * mapping used for events. One name may yield several keys or none, and the return value tells
 * whether the name is known. The tests cover the accepted names, the catch-all "unknown" and
 * spellings that must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/krkeys.h"

TEST(PolledKeys, NamesStandForTheirGLFWKeys) {
  struct Case {
    const char* name;
    std::vector<int> keys;
  } cases[] = {
      {"A", {GLFW_KEY_A}},
      {"a", {GLFW_KEY_A}},
      {"z", {GLFW_KEY_Z}},
      {"7", {GLFW_KEY_7}},
      {"space", {GLFW_KEY_SPACE}},
      {"+", {GLFW_KEY_EQUAL}},
      {"del", {GLFW_KEY_DELETE, GLFW_KEY_BACKSPACE}},
      {"back", {}},
      {"shift", {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT}},
      {"ctrl", {GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL}},
      {"alt", {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT}},
      {"super", {GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER}},
      {"f1", {GLFW_KEY_F1}},
      {"f12", {GLFW_KEY_F12}},
      {"f24", {GLFW_KEY_F24}},
      {"capslock", {GLFW_KEY_CAPS_LOCK}},
      {"kp+", {GLFW_KEY_KP_ADD}},
      {"home", {GLFW_KEY_HOME}},
      {"pagedown", {GLFW_KEY_PAGE_DOWN}},
      {"backspace", {GLFW_KEY_BACKSPACE}},
      {"delete", {GLFW_KEY_DELETE}},
      {"lshift", {GLFW_KEY_LEFT_SHIFT}},
      {"rctrl", {GLFW_KEY_RIGHT_CONTROL}},
      {"ralt", {GLFW_KEY_RIGHT_ALT}},
      {"lsuper", {GLFW_KEY_LEFT_SUPER}},
      {"kp0", {GLFW_KEY_KP_0}},
      {"kp9", {GLFW_KEY_KP_9}},
      {"kpenter", {GLFW_KEY_KP_ENTER}},
  };
  for (const Case& c : cases) {
    std::vector<int> keys;
    ASSERT_TRUE(krGLFWKeysForName(c.name, &keys)) << c.name;
    std::vector<int> expected = c.keys;
    // Both lists are sorted because the order of the keys is not part of what is promised. "back"
    // is a known name with an empty list, so success does not imply that there is a key.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected) << c.name;
  }
}

TEST(PolledKeys, UnknownCoversExactlyTheKeysEventsCallUnknown) {
  std::vector<int> keys;
  ASSERT_TRUE(krGLFWKeysForName("unknown", &keys));
  for (int key : {GLFW_KEY_PRINT_SCREEN, GLFW_KEY_NUM_LOCK, GLFW_KEY_PAUSE, GLFW_KEY_MENU}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
  // Keys that have a name of their own must stay out of the list, or polling "unknown" would react
  // to them.
  for (int key : {GLFW_KEY_A, GLFW_KEY_ESCAPE, GLFW_KEY_BACKSPACE, GLFW_KEY_SPACE, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_F1,
                  GLFW_KEY_KP_0, GLFW_KEY_HOME}) {
    EXPECT_EQ(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
}

TEST(PolledKeys, OtherNamesAreRefused) {
  for (const char* name : {"", "f0", "f25", "f01", "kp10", "kp", "kp-1", "Shift", "SPACE", "aa",
                           "f123456789012", "kpEnter", "esc "}) {
    // The vector starts filled to show that a refusal also clears it. Names are matched exactly:
    // "f01" has a leading zero, "esc " a trailing space, and "SPACE" the wrong case, although
    // single letters work in both cases.
    std::vector<int> keys = {1};
    EXPECT_FALSE(krGLFWKeysForName(name, &keys)) << '"' << name << '"';
    EXPECT_TRUE(keys.empty()) << name;
  }
}
