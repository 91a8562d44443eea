// Particle systems: a scene node that emits, moves and draws many copies of
// one textured node's quad, all of them with one draw call. The node
// advances itself through an action of its own and can be advanced by the
// script. Random values come from the C library's random(), the generator
// that Lua's math.random draws from as well.
#pragma once

#include <cstdint>
#include <vector>

#include <lua.hpp>

#include "binding/krobject.h"
#include "nodes/krimagenode.h"
#include "scene/kraction.h"
#include "scene/krscene.h"

class KRFixture;

// One live particle, in the node's local frame.
struct KRParticle {
  float pos_x, pos_y;
  float color_r, color_g, color_b, color_a;
  float delta_r, delta_g, delta_b, delta_a;  // per second
  float size;                                // never below 0
  float delta_size;
  float rotation;  // degrees
  float delta_rotation;
  float time_to_live;
  float vel_x, vel_y;
  float radial_accel, tangential_accel, damping;
};
static_assert(sizeof(KRParticle) == 20 * sizeof(float), "particle records are 20 floats");

// The layout handed to the device layer.
struct KRParticleVertex {
  float x, y;
  uint8_t r, g, b, a;
  int16_t s, t;  // 1/8192 of the texture's side
};
static_assert(sizeof(KRParticleVertex) == 16, "particle vertices are 16 bytes");

// Vertices of a particle: left-bottom, right-bottom, left-top, right-top.
constexpr int KR_PARTICLE_VERTICES = 4;
constexpr int KR_PARTICLE_INDICES = 6;
// The 16-bit indices reach 4 * 16384 - 1 at most.
constexpr int KR_MAX_PARTICLES = 16384;

class KRParticleSystem : public KRSceneNode {
 public:
  KRParticleSystem();
  void init(lua_State* L) override;
  void draw() override;
  virtual void advance(float dt);

  void set_img(const KRObjectWrite<KRTexturedNode>& write);
  bool get_finished() const { return !emitting && count <= 0; }

  // --- script fields ---
  KRRef<KRTexturedNode> img{"img"};
  int max_particles = 0;
  float duration = -1;  // -1: forever
  float life = 1, life_variance = 0;
  float emission_rate = -1;  // negative: max_particles / life
  float source_position_x = 0, source_position_y = 0;
  float source_position_variance_x = 0, source_position_variance_y = 0;
  float angle = 0, angle_variance = 0;
  float gravity_x = 0, gravity_y = 0;
  float speed = 1, speed_variance = 0;
  float tangential_accel = 0, tangential_accel_variance = 0;
  float radial_accel = 0, radial_accel_variance = 0;
  float damping = 0, damping_variance = 0;
  float start_size = 1, start_size_variance = 0;
  float end_size = 1, end_size_variance = 0;
  float start_color_red = 1, start_color_green = 1, start_color_blue = 1, start_color_alpha = 1;
  float start_color_variance_red = 0, start_color_variance_green = 0, start_color_variance_blue = 0,
        start_color_variance_alpha = 0;
  float end_color_red = 1, end_color_green = 1, end_color_blue = 1, end_color_alpha = 1;
  float end_color_variance_red = 0, end_color_variance_green = 0, end_color_variance_blue = 0,
        end_color_variance_alpha = 0;
  float start_spin = 0, start_spin_variance = 0;
  float end_spin = 0, end_spin_variance = 0;
  KRRef<KRFixture> fixture{"fixture"};  // particles are born inside its shape when set

  // --- state ---
  bool emitting = true;  // until the duration ends or the fixture is destroyed
  float elapsed = 0;
  int capacity = 0;  // 0 until init has run
  int count = 0;     // live particles, in slots 0 to count - 1
  float emit_counter = 0;
  unsigned texture_id = 0;
  float quad_left = 0, quad_right = 0, quad_bottom = 0, quad_top = 0;
  std::vector<KRParticle> particles;
  std::vector<KRParticleVertex> vertices;
  std::vector<uint16_t> indices;

 private:
  void setup_img();
  void add_particle();
  // A random point inside the fixture's shape, in world units; false when
  // there is none to be had now.
  bool fixture_point(float* x, float* y);
  // Moves slot i's particle by dt and rewrites its vertices.
  void move_particle(int i, float dt);
};
KR_DECLARE_CLASS(KRParticleSystem);

class KRParticleSystemAction : public KRAction {
 public:
  explicit KRParticleSystemAction(KRParticleSystem* system);
  bool do_action(float dt) override;

  KRParticleSystem* system;
};
