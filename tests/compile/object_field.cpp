// A class with an object field, built twice by tests/compile/CMakeLists.txt:
// as a KRRef it builds; as a raw pointer the compiler must refuse it with
// the binding's message.
#include "binding/krobject.h"

class CompileTarget : public KRObject {};
KR_DECLARE_CLASS(CompileTarget);

class CompileOwner : public KRObject {
 public:
#ifdef KR_RAW_POINTER_FIELD
  CompileTarget* target = nullptr;
#else
  KRRef<CompileTarget> target{"target"};
#endif
};
KR_DECLARE_CLASS(CompileOwner);

KR_CLASS(CompileTarget, "compile.Target", "kr.Object");
KR_CLASS(CompileOwner, "compile.Owner", "kr.Object", KR_FIELD(target));
