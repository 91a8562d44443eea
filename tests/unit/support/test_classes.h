// Script classes that only tests and benchmarks declare. Their objects are
// linked into the test binary directly, never taken from an archive, so a
// static registrar is safe here; each test state opens them after the
// engine's libraries.
//
//   KR_CLASS(TestNode, "test.Node", "kr.Object", KR_FIELD(x));
//   KR_TEST_CLASS(TestNode);
#pragma once

#include <vector>

#include "binding/krlibrary.h"
#include "runtime/krlibraries.h"

inline std::vector<const KRClassDef*>& krTestClasses() {
  static std::vector<const KRClassDef*> classes;
  return classes;
}

struct KRTestClass {
  explicit KRTestClass(const KRClassDef& def) { krTestClasses().push_back(&def); }
};

#define KR_TEST_CLASS(C) static const KRTestClass kr_test_class_##C(kr_class_##C)

// The engine's libraries and then the test classes.
inline KRRegistry krTestRegistry() {
  KRRegistry registry = krOpenEngine();
  for (const KRClassDef* def : krTestClasses()) registry.add({def}, {});
  return registry;
}
