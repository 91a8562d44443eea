// The test binaries run the engine as the karvel program does: with the
// application's library (the window functions) after the engine's.
#include "app/krapplib.h"
#include "runtime/krlibraries.h"

namespace {
struct OpenApplicationLibrary {
  OpenApplicationLibrary() { krLuaSetApplicationLibrary(krOpenApp); }
} open_application_library;
}  // namespace
