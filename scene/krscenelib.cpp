// The script classes, kr functions and run-state resets of the scene graph, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "scene/krscenelib.h"

// Each entry hands a bare class name to whatever macro is passed as X, so the list itself fixes
// only membership and order. Every entry but the last needs its trailing backslash, or the list
// ends there.
#define KR_SCENE_CLASSES(X) \
  X(KREvent)                \
  X(KRLayer)                \
  X(KRSceneNode)            \
  X(KRWrapNode)             \
  X(KRHiddenNode)           \
  X(KRTintNode)             \
  X(KRTextureModeNode)      \
  X(KRBlendModeNode)        \
  X(KRRectNode)             \
  X(KRTranslateNode)        \
  X(KRRotateNode)           \
  X(KRScaleNode)            \
  X(KRShearNode)            \
  X(KRTransformNode)        \
  X(KRTweenSet)

// An entry is the name given to KR_FUNCTION, as with AddTween in scene/krtween.cpp, so renaming a
// function means changing it in both places.
#define KR_SCENE_FUNCTIONS(X) \
  X(ExecuteActions)           \
  X(AddAction)                \
  X(AddEventHandler)          \
  X(AddMouseHandler)          \
  X(AddMouseDownHandler)      \
  X(AddMouseUpHandler)        \
  X(AddMouseMoveHandler)      \
  X(AddMouseEnterHandler)     \
  X(AddMouseExitHandler)      \
  X(AddTouchHandler)          \
  X(AddTouchDownHandler)      \
  X(AddTouchUpHandler)        \
  X(AddTouchMoveHandler)      \
  X(AddTouchEnterHandler)     \
  X(AddTouchExitHandler)      \
  X(AddPointerHandler)        \
  X(AddPointerDownHandler)    \
  X(AddPointerUpHandler)      \
  X(AddPointerMoveHandler)    \
  X(AddPointerEnterHandler)   \
  X(AddPointerExitHandler)    \
  X(AddKeyHandler)            \
  X(AddKeyUpHandler)          \
  X(AddKeyDownHandler)        \
  X(AddMouseWheelHandler)     \
  X(AddTextInputHandler)      \
  X(HitFilter)                \
  X(InsertLayerFront)         \
  X(InsertLayerBack)          \
  X(InsertLayerAbove)         \
  X(InsertLayerBelow)         \
  X(RemoveFromLayer)          \
  X(LayerSize)                \
  X(ClearLayer)               \
  X(LayerNodes)               \
  X(PropagateEvent)           \
  X(DrawSceneNode)            \
  X(MakeSceneNodeExclusive)   \
  X(AddTween)                 \
  X(CancelTween)              \
  X(RemoveTweens)

// Unlike the kr functions above, these entries are whole C++ function names, prefix included.
#define KR_SCENE_RUN_STATE(X) \
  X(krResetEventRunState)     \
  X(krResetActionRunState)    \
  X(krResetSceneRunState)

void krOpenScene(KRRegistry* registry) {
  // The lists go in by name: a function-like macro without parentheses after it is not expanded,
  // so KR_REGISTER can apply each list to an X of its own.
  KR_REGISTER(registry, KR_SCENE_CLASSES, KR_SCENE_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_SCENE_RUN_STATE);
}
