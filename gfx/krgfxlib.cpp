// The script classes, kr functions and run-state resets of the device layer, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "gfx/krgfxlib.h"

#define KR_GFX_CLASSES(X)

#define KR_GFX_FUNCTIONS(X) \
  X(PushTint)               \
  X(PopTint)                \
  X(PushMatrix)             \
  X(PopMatrix)              \
  X(DrawUnitSquare)         \
  X(DrawUnitCircle)         \
  X(DrawRect)               \
  X(DrawEllipse)            \
  X(DrawLine)               \
  X(DrawPolyline)           \
  X(DrawPolygonOutline)     \
  X(DrawPolygon)            \
  X(DrawRectOutline)        \
  X(DrawEllipseOutline)     \
  X(DrawCircle)             \
  X(DrawCircleOutline)      \
  X(DrawArc)                \
  X(DrawPie)                \
  X(DrawPoints)

#define KR_GFX_RUN_STATE(X) \
  X(krReleaseScreen)          \
  X(krResetGraphicsRunState)

void krOpenGfx(KRRegistry* registry) {
  KR_REGISTER(registry, KR_GFX_CLASSES, KR_GFX_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_GFX_RUN_STATE);
}
