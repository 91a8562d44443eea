// Particle systems: the script class, creation, the textured node they copy
// and drawing. Emission and motion are in render/krparticlemotion.cpp.
#include "nodes/krparticles.h"

#include "binding/krargs.h"
#include "gfx/krgraphics.h"
#include "gfx/kropengl.h"
#include "nodes/kratlas.h"
#include "physics/krfixture.h"

// Runs the same advance as the system's own action, so time a script passes here comes on top of
// the time the action passes.
static int particle_system_advance(lua_State* L) {
  krLuaCheckNArgs(L, 2);
  KRParticleSystem* system = kr_expect_KRParticleSystem(L, 1);
  system->advance(krLuaCheckFloat(L, 2));
  return 0;
}

// img has a setter because a new image means rebuilding the vertices. The other writable fields
// are stored directly, so changing max_particles after init alters neither capacity nor the arrays
// sized from it.
KR_CLASS(KRParticleSystem, "kr.ParticleSystem", "kr.SceneNode",
         KR_METHOD(Advance, particle_system_advance),
         KR_OBJECT_PROPERTY(img, set_img),
         KR_FIELD(max_particles),
         KR_FIELD(duration),
         KR_FIELD(life),
         KR_FIELD(life_variance),
         KR_FIELD(emission_rate),
         KR_FIELD(source_position_x),
         KR_FIELD(source_position_y),
         KR_FIELD(source_position_variance_x),
         KR_FIELD(source_position_variance_y),
         KR_FIELD(angle),
         KR_FIELD(angle_variance),
         KR_FIELD(gravity_x),
         KR_FIELD(gravity_y),
         KR_FIELD(speed),
         KR_FIELD(speed_variance),
         KR_FIELD(tangential_accel),
         KR_FIELD(tangential_accel_variance),
         KR_FIELD(radial_accel),
         KR_FIELD(radial_accel_variance),
         KR_FIELD(damping),
         KR_FIELD(damping_variance),
         KR_FIELD(start_size),
         KR_FIELD(start_size_variance),
         KR_FIELD(end_size),
         KR_FIELD(end_size_variance),
         KR_FIELD(start_color_red),
         KR_FIELD(start_color_green),
         KR_FIELD(start_color_blue),
         KR_FIELD(start_color_alpha),
         KR_FIELD(start_color_variance_red),
         KR_FIELD(start_color_variance_green),
         KR_FIELD(start_color_variance_blue),
         KR_FIELD(start_color_variance_alpha),
         KR_FIELD(end_color_red),
         KR_FIELD(end_color_green),
         KR_FIELD(end_color_blue),
         KR_FIELD(end_color_alpha),
         KR_FIELD(end_color_variance_red),
         KR_FIELD(end_color_variance_green),
         KR_FIELD(end_color_variance_blue),
         KR_FIELD(end_color_variance_alpha),
         KR_FIELD(start_spin),
         KR_FIELD(start_spin_variance),
         KR_FIELD(end_spin),
         KR_FIELD(end_spin_variance),
         KR_FIELD(fixture),
         KR_PROPERTY_RO(finished, get_finished));

// --- the action ---

KRParticleSystemAction::KRParticleSystemAction(KRParticleSystem* particle_system)
    : KRAction(particle_system), system(particle_system) {}

bool KRParticleSystemAction::do_action(float dt) {
  system->advance(dt);
  // False means not finished: the action keeps running after emission has ended and the last
  // particle has died.
  return false;
}

// --- creation ---

KRParticleSystem::KRParticleSystem() { add_action(new KRParticleSystemAction(this)); }

// Reads the script's fields, so they must be filled in beforehand. A failed check leaves through a
// Lua error with capacity still 0.
void KRParticleSystem::init(lua_State* L) {
  if (max_particles < 1) luaL_error(L, "max_particles must be set to a positive value");
  if (max_particles > KR_MAX_PARTICLES) luaL_error(L, "max_particles must not exceed %d", KR_MAX_PARTICLES);
  if (!img) luaL_error(L, "img must be specified");
  capacity = max_particles;
  // With capacity 100 and life 2 the rate becomes 50, so as many particles fall due in one life as
  // there are slots. The result replaces the negative value in the field.
  if (emission_rate < 0) emission_rate = capacity / life;
  count = 0;
  emit_counter = 0;
  particles.assign(capacity, KRParticle{});
  // Must follow the assignment of capacity, which sizes the vertex array.
  setup_img();
  indices.resize(static_cast<size_t>(capacity) * KR_PARTICLE_INDICES);
  for (int i = 0; i < capacity; ++i) {
    // Slot 2 starts at vertex 8 and gets the indices 8, 9, 10 and 11, 10, 9. The indices don't
    // depend on the image, so they are built once here and survive a change of img.
    const auto first = static_cast<uint16_t>(i * KR_PARTICLE_VERTICES);
    // Two triangles that share the diagonal from right-bottom to left-top and wind the same way.
    const uint16_t corners[KR_PARTICLE_INDICES] = {0, 1, 2, 3, 2, 1};
    for (int k = 0; k < KR_PARTICLE_INDICES; ++k) {
      indices[i * KR_PARTICLE_INDICES + k] = static_cast<uint16_t>(first + corners[k]);
    }
  }
}

// Without a textured node (set to nil after creation) the system goes on
// moving its particles and draws nothing until it is given a new one.
void KRParticleSystem::set_img(const KRObjectWrite<KRTexturedNode>& write) {
  img.set(write);
  // While capacity is 0 there is nothing to rebuild, and init calls setup_img itself.
  if (img && capacity > 0) setup_img();
}

// Takes copies from the image node, so draw keeps binding the old texture_id if that node's
// texture changes, until this runs again. Needs img to be set, which both callers here check.
void KRParticleSystem::setup_img() {
  texture_id = img->texture_id;
  quad_left = img->left();
  quad_right = img->right();
  quad_bottom = img->bottom();
  quad_top = img->top();
  // The image's corners run left-bottom, right-bottom, right-top, left-top.
  const int16_t* corner = img->tex_coords;
  // Particles order their vertices by row, the image goes round its edge, so the last two swap:
  // vertex 2 takes corner 3, found at tex_coords[6] and [7].
  const int from_corner[KR_PARTICLE_VERTICES] = {0, 1, 3, 2};
  KRParticleVertex start[KR_PARTICLE_VERTICES];
  for (int k = 0; k < KR_PARTICLE_VERTICES; ++k) {
    start[k] = {0, 0, 255, 255, 255, 255, corner[2 * from_corner[k]], corner[2 * from_corner[k] + 1]};
  }
  vertices.resize(static_cast<size_t>(capacity) * KR_PARTICLE_VERTICES);
  for (int i = 0; i < capacity; ++i) {
    for (int k = 0; k < KR_PARTICLE_VERTICES; ++k) vertices[i * KR_PARTICLE_VERTICES + k] = start[k];
  }
}

// --- drawing ---

// The particles' own colours stand in for the tint while they are drawn.
void KRParticleSystem::draw() {
  if (count <= 0 || !img) return;
  const KRParticleVertex* first = vertices.data();
  const int stride = sizeof(KRParticleVertex);
  // With no buffer bound, OpenGL reads the pointers below as addresses in memory; with one bound
  // it would take them as offsets into that buffer.
  krBindVertBuffer(0);
  krEnableColorArrays();
  krEnableTexture(texture_id);
  krVertexPointer(2, KR_VERT_FLOAT, stride, &first->x);
  krColorPointer(4, KR_VERT_UNSIGNED_BYTE, stride, &first->r);
  krTexCoordPointer(2, KR_VERT_SHORT, stride, &first->s);
  // Live particles fill the lowest slots without gaps, so a prefix of the indices covers exactly
  // them: 10 particles take 60 indices, or 20 triangles.
  krDrawElements(KR_DRAW_TRIANGLES, count * KR_PARTICLE_INDICES, indices.data());
  krDisableColorArrays();
  // OpenGL leaves the current colour undefined after drawing from a colour array, so the tint has
  // to be set again.
  krRestoreTint();
}
