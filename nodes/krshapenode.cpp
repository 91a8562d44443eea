/*
 * Builds kr.Shape nodes: the constructor looks the kind up by name, lets that kind's builder turn
 * the remaining arguments into quads, and moves them into a new node.
 */
#include "nodes/krshapenode.h"

#include "binding/krargs.h"
#include "gfx/krgraphics.h"
#include "gfx/krshapeargs.h"

void KRShapeNode::draw() { krDrawQuads(quads.xy.data(), quads.count()); }

void KRShapeNode::set_quads(KRShapeQuads&& made) {
  quads = std::move(made);
  // Each quad has four corners, so three quads are measured as 12 points. bounds_fixed() is true,
  // so the box has to change together with the quads.
  box = KRBounds::of_points(quads.xy.data(), 4 * quads.count());
}

// kr.Shape(kind, ...): the arguments of the kind's kr.Draw function follow.
static int shape_new(lua_State* L) {
  krLuaCheckNArgs(L, 1);
  const char* name = krLuaCheckText(L, 1, "Expecting a shape kind at position 1");
  const KRShapeKind* kind = krFindShapeKind(name);
  if (!kind) return luaL_error(L, "Unknown shape \"%s\": one of %s", name, krShapeKindNames());
  krLuaCheckNArgs(L, kind->arguments + 1);
  KRShapeQuads quads;
  kind->build(L, 2, &quads);
  KRShapeNode* node = krLuaPushNew<KRShapeNode>(L);
  node->set_quads(std::move(quads));
  return 1;
}

KR_CLASS(KRShapeNode, "kr.Shape", "kr.SceneNode", KR_METHOD(new, shape_new));
