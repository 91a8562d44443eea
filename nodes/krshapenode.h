// Shape nodes: a line, outline, polygon, arc or points made once, as the
// immediate drawing functions would draw them, and drawn wherever the node
// sits in the scene, in the tint and transform there.
#pragma once

#include "gfx/krshapes.h"
#include "scene/krscene.h"

class KRShapeNode : public KRSceneNode {
 public:
  void draw() override;
  // The quads are made once; their box with them.
  void set_quads(KRShapeQuads&& made);

 protected:
  KRBounds compute_bounds() override { return box; }
  bool bounds_fixed() const override { return true; }

 private:
  KRShapeQuads quads;
  KRBounds box = KRBounds::empty();
};
KR_DECLARE_CLASS(KRShapeNode);
