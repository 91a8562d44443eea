// The script classes, kr functions and run-state resets of the node library, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "nodes/krnodeslib.h"

#include "nodes/krmesh.h"
#include "nodes/krrendertarget.h"
#include "scene/krevent.h"
#include "scene/krscene.h"

#define KR_NODES_CLASSES(X) \
  X(KRPerspective)          \
  X(KRPitch)                \
  X(KRCullFace)             \
  X(KRDepthTest)            \
  X(KRDepthMask)            \
  X(KRFog)                  \
  X(KRTexturedNode)         \
  X(KRImage)                \
  X(KRLightingNode)         \
  X(KRLight)                \
  X(KRMaterial)             \
  X(KRMesh)                 \
  X(KRTexturedNodeMesh)     \
  X(KRParticleSystem)       \
  X(KRRenderTarget)         \
  X(KRVector)               \
  X(KRDrawVector)           \
  X(KRFont)                 \
  X(KRLabel)                \
  X(KRShader)               \
  X(KRShaderNode)           \
  X(KRShapeNode)

#define KR_NODES_FUNCTIONS(X)        \
  X(DefaultFont)                     \
  X(LoadFont)                        \
  X(LoadImages)                      \
  X(LoadModels)                      \
  X(Vector)                          \
  X(GenerateVectorColumn)            \
  X(FillVectorColumnsWithImageQuads) \
  X(PushShader)                      \
  X(PopShader)

#define KR_NODES_RUN_STATE(X) \
  X(krResetAtlasRunState)     \
  X(krReset3DRunState)        \
  X(krResetLightingRunState)

// The scene, below, reaches render targets and mesh bounds through these.
void krOpenNodes(KRRegistry* registry) {
  KR_REGISTER(registry, KR_NODES_CLASSES, KR_NODES_FUNCTIONS);
  KR_REGISTER_RUN_STATE(registry, KR_NODES_RUN_STATE);
  krSetDrawIntoTarget(krDrawSceneNodeIntoTarget);
  krSetNodeEventBounds(krMeshEventBounds);
}
