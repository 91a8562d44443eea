// Particle emission and motion. Every random value is drawn from random(),
// in a fixed order per particle, so a seeded generator replays a system
// exactly. Comparisons are written so that NaN field values fall to the
// harmless side (no emission, the shortest life, zero size).
#include <cmath>
#include <cstdlib>

#include "nodes/krparticles.h"
#include "physics/krfixture.h"

static const float kShortestLife = 0.001f;

// value + variance * u, with u uniform in [-1, 1).
static float varied(float value, float variance) {
  const double u = random() * 0x1p-30 - 1.0;
  return static_cast<float>(value + variance * u);
}

// Uniform in [0, 1).
static float fraction() { return static_cast<float>(random() * 0x1p-31); }

static float clamp_unit(float v) { return v > 1 ? 1 : (v > 0 ? v : 0); }
static float at_least_zero(float v) { return v > 0 ? v : 0; }

static uint8_t color_byte(float component) {
  if (component >= 1) return 255;
  return component > 0 ? static_cast<uint8_t>(255 * component) : 0;
}

void KRParticleSystem::add_particle() {
  if (count >= capacity) return;
  KRParticle& p = particles[count];
  p.time_to_live = varied(life, life_variance);
  if (!(p.time_to_live >= kShortestLife)) p.time_to_live = kShortestLife;

  if (fixture) {
    if (!fixture_point(&p.pos_x, &p.pos_y)) return;
  } else {
    p.pos_x = varied(source_position_x, source_position_variance_x);
    p.pos_y = varied(source_position_y, source_position_variance_y);
  }

  const float start_r = clamp_unit(varied(start_color_red, start_color_variance_red));
  const float start_g = clamp_unit(varied(start_color_green, start_color_variance_green));
  const float start_b = clamp_unit(varied(start_color_blue, start_color_variance_blue));
  const float start_a = clamp_unit(varied(start_color_alpha, start_color_variance_alpha));
  const float end_r = clamp_unit(varied(end_color_red, end_color_variance_red));
  const float end_g = clamp_unit(varied(end_color_green, end_color_variance_green));
  const float end_b = clamp_unit(varied(end_color_blue, end_color_variance_blue));
  const float end_a = clamp_unit(varied(end_color_alpha, end_color_variance_alpha));
  const float ttl = p.time_to_live;
  p.color_r = start_r;
  p.color_g = start_g;
  p.color_b = start_b;
  p.color_a = start_a;
  p.delta_r = (end_r - start_r) / ttl;
  p.delta_g = (end_g - start_g) / ttl;
  p.delta_b = (end_b - start_b) / ttl;
  p.delta_a = (end_a - start_a) / ttl;

  const float size_start = at_least_zero(varied(start_size, start_size_variance));
  const float size_end = at_least_zero(varied(end_size, end_size_variance));
  p.size = size_start;
  p.delta_size = (size_end - size_start) / ttl;

  p.rotation = varied(start_spin, start_spin_variance);
  const float spin_end = varied(end_spin, end_spin_variance);
  p.delta_rotation = (spin_end - p.rotation) / ttl;

  const float direction = varied(angle, angle_variance) * kDegreesToRadians;
  const float initial_speed = varied(speed, speed_variance);
  p.vel_x = std::cos(direction) * initial_speed;
  p.vel_y = std::sin(direction) * initial_speed;

  p.radial_accel = varied(radial_accel, radial_accel_variance);
  p.tangential_accel = varied(tangential_accel, tangential_accel_variance);
  p.damping = varied(damping, damping_variance);
  ++count;
}

// Tries points of the box the broad phase keeps for the shape; the last
// one, inside the box at least, serves when none falls inside the shape.
bool KRParticleSystem::fixture_point(float* x, float* y) {
  if (!fixture->live()) {
    emitting = false;
    return false;
  }
  // A disabled body's fixture has no box: no particle until it is enabled.
  b2AABB box;
  if (!krFixtureBroadPhaseBox(fixture.get(), &box)) return false;
  b2Vec2 point;
  for (int attempt = 0; attempt < 20; ++attempt) {
    point.x = box.lowerBound.x + (box.upperBound.x - box.lowerBound.x) * fraction();
    point.y = box.lowerBound.y + (box.upperBound.y - box.lowerBound.y) * fraction();
    if (krFixtureContains(fixture.get(), point.x, point.y)) break;
  }
  const float scale = krFixtureWorldScale(fixture.get());
  *x = point.x * scale;
  *y = point.y * scale;
  return true;
}

void KRParticleSystem::advance(float dt) {
  if (emitting && emission_rate > 0) {
    // Owed time builds up while the system is full, so it catches up in a
    // burst once particles die.
    emit_counter += dt;
    if (count < capacity) {
      const float interval = 1 / emission_rate;
      while (emit_counter > interval && count < capacity && emitting) {
        add_particle();
        emit_counter -= interval;
      }
    }
    elapsed += dt;
    if ((duration != -1 && elapsed > duration) || !emitting) {
      emitting = false;
      elapsed = duration;
      emit_counter = 0;
    }
  }
  for (int i = 0; i < count;) {
    KRParticle& p = particles[i];
    p.time_to_live -= dt;
    if (!(p.time_to_live > 0)) {
      // The last live particle takes the slot and is moved in its turn.
      if (i != count - 1) p = particles[count - 1];
      --count;
      continue;
    }
    move_particle(i, dt);
    ++i;
  }
}

void KRParticleSystem::move_particle(int i, float dt) {
  KRParticle& p = particles[i];
  const float px = p.pos_x, py = p.pos_y;
  float rx = 0, ry = 0;
  const float length = std::sqrt(px * px + py * py);
  if (length > 0) {
    rx = px / length;
    ry = py / length;
  }
  const float ax = rx * p.radial_accel - ry * p.tangential_accel + gravity_x;
  const float ay = ry * p.radial_accel + rx * p.tangential_accel + gravity_y;
  const float keep = 1 - p.damping * dt;
  p.vel_x = (p.vel_x + ax * dt) * keep;
  p.vel_y = (p.vel_y + ay * dt) * keep;
  p.pos_x = px + p.vel_x * dt;
  p.pos_y = py + p.vel_y * dt;

  p.color_r += p.delta_r * dt;
  p.color_g += p.delta_g * dt;
  p.color_b += p.delta_b * dt;
  p.color_a += p.delta_a * dt;
  p.size = at_least_zero(p.size + p.delta_size * dt);
  p.rotation += p.delta_rotation * dt;

  KRParticleVertex* v = &vertices[static_cast<size_t>(i) * KR_PARTICLE_VERTICES];
  const uint8_t r = color_byte(p.color_r), g = color_byte(p.color_g), b = color_byte(p.color_b),
                a = color_byte(p.color_a);
  const float left = quad_left * p.size, right = quad_right * p.size;
  const float bottom = quad_bottom * p.size, top = quad_top * p.size;
  const float corners[KR_PARTICLE_VERTICES][2] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
  // A positive rotation turns the quad clockwise.
  float cos_t = 1, sin_t = 0;
  if (p.rotation != 0) {
    const float theta = -p.rotation * kDegreesToRadians;
    cos_t = std::cos(theta);
    sin_t = std::sin(theta);
  }
  for (int k = 0; k < KR_PARTICLE_VERTICES; ++k) {
    const float u = corners[k][0], w = corners[k][1];
    v[k].x = u * cos_t - w * sin_t + p.pos_x;
    v[k].y = u * sin_t + w * cos_t + p.pos_y;
    v[k].r = r;
    v[k].g = g;
    v[k].b = b;
    v[k].a = a;
  }
}
