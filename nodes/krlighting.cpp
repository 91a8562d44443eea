// Lighting, light and material wrappers. Whether lighting is on, the next
// free light number and the stack of materials being drawn are shared by
// every node of a kind.
#include "nodes/krlighting.h"

#include <algorithm>
#include <vector>

#include "gfx/kropengl.h"
#include "nodes/kr3d.h"

// OpenGL refuses a shininess outside this range and negative attenuation;
// the device layer does not check those calls, so the error would surface
// later under another call's name.
constexpr float kMaxShininess = 128;

static struct {
  KRRecordedSwitch lighting = {false, krEnableLighting, krDisableLighting};
  int next_light = 0;
  std::vector<const KRMaterial*> materials;  // top at the back
} LIGHTING;

// --- lighting ---

void KRLightingNode::draw() {
  if (child) krDrawSwitched(this, &LIGHTING.lighting, enabled);
}

KR_CLASS(KRLightingNode, "kr.Lighting", "kr.Wrap",
         KR_FIELD(enabled));

// --- lights ---

static float attenuation(float factor) { return std::max(factor, 0.0f); }

void KRLight::draw() {
  if (!child) return;
  // Beyond the device's lights the device layer warns and lights nothing.
  int n = LIGHTING.next_light++;
  krEnableLight(n);
  krLightAmbient(n, ambient_red, ambient_green, ambient_blue);
  krLightDiffuse(n, diffuse_red, diffuse_green, diffuse_blue);
  krLightSpecular(n, specular_red, specular_green, specular_blue);
  krLightPosition(n, x, y, z, fixed ? 0.0f : 1.0f);
  krLightAttenuation(n, attenuation(q), attenuation(l), attenuation(c));
  KRUndoAfterDraw off([n] {
    krDisableLight(n);
    --LIGHTING.next_light;
  });
  KRWrapNode::draw();
}

KR_CLASS(KRLight, "kr.Light", "kr.Wrap",
         KR_FIELD(ambient_red),
         KR_FIELD(ambient_green),
         KR_FIELD(ambient_blue),
         KR_FIELD(diffuse_red),
         KR_FIELD(diffuse_green),
         KR_FIELD(diffuse_blue),
         KR_FIELD(specular_red),
         KR_FIELD(specular_green),
         KR_FIELD(specular_blue),
         KR_FIELD(x),
         KR_FIELD(y),
         KR_FIELD(z),
         KR_FIELD(c),
         KR_FIELD(l),
         KR_FIELD(q),
         KR_FIELD(fixed));

// --- materials ---

void KRMaterial::apply() const {
  krMaterialAmbient(ambient_red, ambient_green, ambient_blue);
  krMaterialDiffuse(diffuse_red, diffuse_green, diffuse_blue, diffuse_alpha);
  krMaterialSpecular(specular_red, specular_green, specular_blue);
  krMaterialEmission(emission_red, emission_green, emission_blue);
  krMaterialShininess(std::clamp(shininess, 0.0f, kMaxShininess));
}

void KRMaterial::draw() {
  if (!child) return;
  LIGHTING.materials.push_back(this);
  apply();
  // Also when the draw throws: the stack must not keep a material that may be
  // collected before the next one draws.
  KRUndoAfterDraw pop([] {
    LIGHTING.materials.pop_back();
    if (!LIGHTING.materials.empty()) LIGHTING.materials.back()->apply();
  });
  KRWrapNode::draw();
}

KR_CLASS(KRMaterial, "kr.Material", "kr.Wrap",
         KR_FIELD(ambient_red),
         KR_FIELD(ambient_green),
         KR_FIELD(ambient_blue),
         KR_FIELD(diffuse_red),
         KR_FIELD(diffuse_green),
         KR_FIELD(diffuse_blue),
         KR_FIELD(diffuse_alpha),
         KR_FIELD(specular_red),
         KR_FIELD(specular_green),
         KR_FIELD(specular_blue),
         KR_FIELD(emission_red),
         KR_FIELD(emission_green),
         KR_FIELD(emission_blue),
         KR_FIELD(shininess));

// The draws put the count and the stack back as they unwind; the next run
// starts from the defaults whatever the last one left.
void krResetLightingRunState() { LIGHTING = decltype(LIGHTING){}; }
