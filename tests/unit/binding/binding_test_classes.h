// Classes that exist only in the test binary, covering every kind of field
// the binding handles. They live under the script table "test"; test.Node
// and test.Wrap stand in for the scene's node base and wrapper classes.
#pragma once

#include <string>

#include "binding/krobject.h"

// Instances of test.Node and its subclasses destroyed so far.
extern int test_nodes_destroyed;

class TestNode : public KRObject {
 public:
  ~TestNode() override { ++test_nodes_destroyed; }
  float speed = 1;
};
KR_DECLARE_CLASS(TestNode);

// One child, like the scene's wrapper nodes.
class TestWrap : public TestNode {
 public:
  KRRef<TestNode> child{"child"};
};
KR_DECLARE_CLASS(TestWrap);

class TestOffset : public TestWrap {
 public:
  float twice_speed() const { return 2 * speed; }
  float x = 0;
  double y = 0;
  float z = 9;
};
KR_DECLARE_CLASS(TestOffset);

enum class TestMode { kOff = 0, kSoft = 1, kHard = 5 };

class TestSample : public TestNode {
 public:
  void init(lua_State* L) override;
  const char* note() const { return has_note ? note_text.c_str() : nullptr; }
  void set_note(const char* text);
  int serial() const { return 42; }
  int fallback() const { return fallback_value; }
  void set_fallback(int value) { fallback_value = value; }

  float gain = 0.5f;
  int count = 0;
  bool loop = false;
  TestMode mode = TestMode::kOff;
  std::string label;
  KRRef<TestNode> target{"target"};
  float width = 7;
  int init_count = -1;  // count as init saw it
  std::string note_text;
  bool has_note = false;
  int fallback_value = 0;
};
KR_DECLARE_CLASS(TestSample);

// Not a test.Node: rejected by object fields that want one. Its method
// named "type" never shadows the class name.
class TestOther : public KRObject {};
KR_DECLARE_CLASS(TestOther);

// Has its own "new", which returns a test.Sample.
class TestFactory : public KRObject {};
KR_DECLARE_CLASS(TestFactory);
