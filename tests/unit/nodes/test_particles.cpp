// Particle systems: creation, emission, lifetimes, motion, colours, sizes
// and spin after known steps, with the generator seeded where values vary.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "nodes/test_particles.h"

namespace {

// u in [-1, 1) as the system derives it from one draw.
double unit(long draw) { return draw * std::ldexp(1.0, -30) - 1.0; }

// Returns the next n values of random() for this seed, then seeds again so that the code under
// test receives the same values. Call it right before the step being checked: anything that draws
// in between, such as creating a system with a draw of its own, would shift the sequence.
std::vector<long> draws(unsigned seed, int n) {
  srandom(seed);
  std::vector<long> result;
  for (int i = 0; i < n; ++i) result.push_back(random());
  srandom(seed);
  return result;
}

// Emission fills the first slot within a step too short to move anything
// measurably.
const char* kOneAtOnce = "max_particles = 1, emission_rate = 1e6";
// At 1e6 particles a second, 1e-5 seconds pays for ten, more than enough to fill one slot. A
// particle with speed 1 moves just 1e-5 units in that time, well below the tolerances used with
// it.
const float kTiny = 1e-5f;

}  // namespace

// --- creation ---

TEST_F(ParticleTest, FieldsStartAtTheirDefaults) {
  // No life or rate is given here, so the expected emission_rate of 4 is derived: four particles
  // over the default life of one second.
  ASSERT_TRUE(make("max_particles = 4"));
  const std::vector<std::pair<std::string, std::string>> defaults = {
      {"duration", "-1"}, {"life", "1"}, {"life_variance", "0"}, {"emission_rate", "4"},
      {"source_position_x", "0"}, {"source_position_variance_y", "0"}, {"angle", "0"},
      {"gravity_x", "0"}, {"speed", "1"}, {"speed_variance", "0"}, {"tangential_accel", "0"},
      {"radial_accel_variance", "0"}, {"damping", "0"}, {"start_size", "1"}, {"end_size", "1"},
      {"end_size_variance", "0"}, {"start_color_red", "1"}, {"start_color_alpha", "1"},
      {"start_color_variance_green", "0"}, {"end_color_blue", "1"}, {"end_color_variance_alpha", "0"},
      {"start_spin", "0"}, {"end_spin_variance", "0"}, {"finished", "false"},
      {"max_particles", "4"}, {"type", "kr.ParticleSystem"}, {"img == images.dot", "true"},
      {"is['kr.SceneNode']", "true"}, {"action_speed", "1"},
  };
  // Each key is pasted after "ps." and evaluated as Lua, which is why the table can hold whole
  // expressions such as "img == images.dot" as well as field names. Results are compared as text.
  for (const auto& [field, value] : defaults) EXPECT_EQ(lua.eval("ps." + field), value) << field;
}

// Gives each numeric field a different value, so that two fields swapped in the constructor's
// order would both fail. The order is part of the script interface: scripts that pass arguments by
// position depend on it.
TEST_F(ParticleTest, PositionalArgumentsFollowTheFieldOrder) {
  const char* order[] = {
      "img", "max_particles", "duration", "life", "life_variance", "emission_rate",
      "source_position_x", "source_position_y", "source_position_variance_x", "source_position_variance_y",
      "angle", "angle_variance", "gravity_x", "gravity_y", "speed", "speed_variance",
      "tangential_accel", "tangential_accel_variance", "radial_accel", "radial_accel_variance",
      "damping", "damping_variance", "start_size", "start_size_variance", "end_size", "end_size_variance",
      "start_color_red", "start_color_green", "start_color_blue", "start_color_alpha",
      "start_color_variance_red", "start_color_variance_green", "start_color_variance_blue",
      "start_color_variance_alpha", "end_color_red", "end_color_green", "end_color_blue",
      "end_color_alpha", "end_color_variance_red", "end_color_variance_green", "end_color_variance_blue",
      "end_color_variance_alpha", "start_spin", "start_spin_variance", "end_spin", "end_spin_variance",
      "fixture",
  };
  // Leaves out the last name, fixture, which is not a number. The loops start at 2 because img and
  // max_particles are passed separately.
  const size_t numbers_end = std::size(order) - 1;
  std::string args = "images.dot, 3";
  // Halves such as 1, 1.5 and 2 have exact binary forms, so they come back unchanged even from a
  // single-precision field and can be compared for equality.
  for (size_t i = 2; i < numbers_end; ++i) args += ", " + std::to_string(i * 0.5);
  // The explicit nil fills the fixture position. With every position taken, the extra argument
  // appended further down is the one that goes over the limit.
  args += ", nil";
  ASSERT_EQ(lua.run("ps = kr.ParticleSystem(" + args + ")"), "");
  EXPECT_EQ(lua.eval("ps.img == images.dot"), "true");
  EXPECT_EQ(lua.eval("ps.max_particles"), "3");
  EXPECT_EQ(lua.eval("ps.fixture"), "nil");
  for (size_t i = 2; i < numbers_end; ++i) {
    // Both sides go through Lua so that they are formatted alike: std::to_string gives "1.000000",
    // which would not match the text Lua prints for the field.
    EXPECT_EQ(lua.eval(std::string("ps.") + order[i]), lua.eval(std::to_string(i * 0.5))) << order[i];
  }
  EXPECT_THAT(lua.run("kr.ParticleSystem(" + args + ", 1)"),
              error_is("Too many arguments to function 'kr.ParticleSystem'"));
}

// The messages are checked along with the failure, because a call could fail for another reason
// and still look right. The capacity is tried at 0, below 0 and one past the limit.
TEST_F(ParticleTest, BadCreationAndCallsAreScriptErrors) {
  struct Case {
    const char* chunk;
    const char* message;
  } cases[] = {
      {"kr.ParticleSystem{img = images.dot}", "max_particles must be set to a positive value"},
      {"kr.ParticleSystem{img = images.dot, max_particles = 0}", "max_particles must be set to a positive value"},
      {"kr.ParticleSystem{img = images.dot, max_particles = -5}", "max_particles must be set to a positive value"},
      {"kr.ParticleSystem{img = images.dot, max_particles = 16385}", "max_particles must not exceed 16384"},
      {"kr.ParticleSystem{max_particles = 10}", "img must be specified"},
      {"kr.ParticleSystem{max_particles = 10, img = kr.SceneNode()}",
       "Field 'img' expects a value of type 'kr.TexturedNode'"},
      {"kr.ParticleSystem{max_particles = 10, img = 5}", "Attempt to assign non-userdata value to field 'img'"},
      {"good:Advance()", "Expecting at least 2 args, got 1."},
      {"good.Advance(images.dot, 1)", "Expecting a value of type kr.ParticleSystem at position 1"},
      {"good.finished = true", "Attempt to set readonly field 'finished'"},
  };
  // The largest accepted capacity, one less than the refused 16385. At four vertices a particle it
  // needs 65536 vertices, numbered 0 to 65535, which is exactly what the 16-bit indices can
  // address. Raising the limit would need wider indices.
  ASSERT_EQ(lua.run("good = kr.ParticleSystem{img = images.dot, max_particles = 16384}"), "");
  for (const Case& c : cases) EXPECT_THAT(lua.run(c.chunk), error_is(c.message)) << c.chunk;
  // Lua does not count self when it reports a bad argument of a method call, so 'soon' is argument
  // #1 here, while the type check in the table above counts the system itself as position 1.
  EXPECT_THAT(lua.run("good:Advance('soon')"), error_is("bad argument #1 to 'Advance' (number expected, got string)"));
}

TEST_F(ParticleTest, IndicesMakeTwoTrianglesPerParticle) {
  KRParticleSystem* ps = make("max_particles = 3");
  ASSERT_TRUE(ps);
  // Particle n owns vertices 4n to 4n + 3. Its triangles are (0, 1, 2) and (3, 2, 1) from that
  // base, sharing the diagonal 1-2. With the corners in the order left-bottom, right-bottom,
  // left-top, right-top, both wind the same way.
  const std::vector<uint16_t> expected = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
  EXPECT_EQ(ps->indices, expected);
  ASSERT_EQ(ps->vertices.size(), 12u);
  ASSERT_EQ(ps->particles.size(), 3u);
}

// --- emission ---

TEST_F(ParticleTest, RateDefaultsToCapacityOverLife) {
  // 100 particles over 2 seconds of life give 50 a second, the rate that just keeps a system full.
  // The second system shows that a rate given by the script is kept instead.
  ASSERT_TRUE(make("max_particles = 100, life = 2"));
  EXPECT_EQ(lua.eval("ps.emission_rate"), "50");
  ASSERT_TRUE(make("max_particles = 100, life = 2, emission_rate = 7"));
  EXPECT_EQ(lua.eval("ps.emission_rate"), "7");
}

TEST_F(ParticleTest, EmissionOwesTheRemainderToTheNextStep) {
  KRParticleSystem* ps = make("max_particles = 100, life = 10, emission_rate = 10");
  ASSERT_TRUE(ps);
  // The counter holds time, not particles. At 10 a second each particle costs 0.1 seconds: 0.35
  // pays for three and leaves 0.05. The next 0.06 makes 0.11, which pays for one more and leaves
  // 0.01. A life of 10 keeps deaths out of the count.
  ps->advance(0.35f);
  EXPECT_EQ(ps->count, 3);
  EXPECT_NEAR(ps->emit_counter, 0.05f, 1e-6);
  ps->advance(0.06f);
  EXPECT_EQ(ps->count, 4);
  EXPECT_NEAR(ps->emit_counter, 0.01f, 1e-6);
}

TEST_F(ParticleTest, ZeroRateEmitsNothingAndNeverRunsOutItsDuration) {
  KRParticleSystem* ps = make("max_particles = 10, emission_rate = 0, duration = 1");
  ASSERT_TRUE(ps);
  for (int i = 0; i < 5; ++i) ps->advance(1);
  EXPECT_EQ(ps->count, 0);
  // The clock stands still while the rate is 0, so five seconds do not use up a duration of one,
  // and the system is still emitting.
  EXPECT_EQ(ps->elapsed, 0);
  EXPECT_TRUE(ps->emitting);
  EXPECT_EQ(lua.eval("ps.finished"), "false");
}

TEST_F(ParticleTest, DurationStopsEmissionAndFinishesOnceTheLastParticleDies) {
  KRParticleSystem* ps = make("max_particles = 100, emission_rate = 10, duration = 1, life = 0.3");
  ASSERT_TRUE(ps);
  // Steps of 0.25 add up to 1 without rounding, which lets the test stand exactly on the limit.
  // Emission stops once the elapsed time is greater than the duration, not when it equals it.
  for (int i = 0; i < 4; ++i) ps->advance(0.25f);
  EXPECT_TRUE(ps->emitting) << "exactly 1 second has elapsed, not more";
  ps->advance(0.25f);
  EXPECT_FALSE(ps->emitting);
  // The fifth step brings the clock to 1.25, past the limit; it is then set back to the duration
  // and the owed time is dropped.
  EXPECT_EQ(ps->elapsed, 1);
  EXPECT_EQ(ps->emit_counter, 0);
  // Particles from the fourth step have aged 0.5 seconds by now, more than their life of 0.3, so
  // the ones left were born in the fifth step, before emission stopped. They have 0.05 seconds to
  // live, and finished stays false until they are gone.
  EXPECT_GT(ps->count, 0);
  EXPECT_EQ(lua.eval("ps.finished"), "false");
  ps->advance(0.25f);
  EXPECT_EQ(ps->count, 0);
  EXPECT_EQ(lua.eval("ps.finished"), "true");
  ps->advance(10);
  EXPECT_EQ(ps->count, 0) << "a stopped system never emits again";
}

TEST_F(ParticleTest, CapacityLimitsEmissionAndAFullSystemCatchesUp) {
  KRParticleSystem* ps = make("max_particles = 5, life = 1.5, emission_rate = 10");
  ASSERT_TRUE(ps);
  // One second pays for ten particles but only five fit. They cost 0.5 seconds and the other 0.5
  // stays owed. The five also age through the whole step, which leaves them 0.5 seconds to live.
  ps->advance(1);
  EXPECT_EQ(ps->count, 5);
  EXPECT_NEAR(ps->emit_counter, 0.5f, 1e-5);
  ps->advance(1);  // full while owing; then all five die
  EXPECT_EQ(ps->count, 0);
  EXPECT_NEAR(ps->emit_counter, 1.5f, 1e-5);
  // The owed 1.5 seconds grow to 2, and five particles cost 0.5 of it, leaving 1.5 again. The debt
  // is not capped at the capacity, so a long full spell is followed by repeated bursts.
  ps->advance(0.5f);
  EXPECT_EQ(ps->count, 5) << "the owed time comes out as a burst";
  EXPECT_NEAR(ps->emit_counter, 1.5f, 1e-5);
}

TEST_F(ParticleTest, CapacityIsFixedAtCreation) {
  KRParticleSystem* ps = make("max_particles = 2, life = 100, emission_rate = 100");
  ASSERT_TRUE(ps);
  // The field can still be written, and reads back as 1000, but emission goes by the capacity
  // stored at creation, which is also what the particle and vertex arrays were sized for.
  ASSERT_EQ(lua.run("ps.max_particles = 1000"), "");
  ps->advance(1);
  EXPECT_EQ(ps->count, 2);
  EXPECT_EQ(ps->capacity, 2);
  EXPECT_EQ(lua.eval("ps.max_particles"), "1000");
}

// --- lifetimes ---

TEST_F(ParticleTest, ParticlesDieWhenTheirTimeRunsOut) {
  KRParticleSystem* ps = make("max_particles = 3, life = 0.6, emission_rate = 1000, duration = 0.1");
  ASSERT_TRUE(ps);
  // The rate fills all three slots in this step and the duration of 0.1 ends emission in the same
  // step, so no newcomers can hide the deaths. The lives then run 0.6, 0.35, 0.1 and finally below
  // zero.
  ps->advance(0.25f);
  EXPECT_EQ(ps->count, 3);
  EXPECT_FALSE(ps->emitting);
  ps->advance(0.25f);
  EXPECT_EQ(ps->count, 3);
  EXPECT_NEAR(ps->particles[0].time_to_live, 0.1f, 1e-6);
  ps->advance(0.25f);
  EXPECT_EQ(ps->count, 0);
}

TEST_F(ParticleTest, TooShortALifeBecomesAThousandthOfASecond) {
  // 0/0 is not a number in Lua, and every ordered comparison with it is false. The lower limit has
  // to be written so that this value ends up at 0.001 too.
  for (const char* life : {"life = -1", "life = 0", "life = 0.0005", "life = 0/0"}) {
    KRParticleSystem* ps = make(std::string(kOneAtOnce) + ", " + life);
    ASSERT_TRUE(ps);
    ps->advance(kTiny);
    ASSERT_EQ(ps->count, 1) << life;
    EXPECT_NEAR(ps->particles[0].time_to_live, 0.001f - kTiny, 1e-7) << life;
    // Emission runs before ageing: the slot is still taken when the step looks for room, and the
    // particle dies afterwards. That is why the count is 0 here even though emission is still owed
    // a lot of time.
    ps->advance(0.001f);
    EXPECT_EQ(ps->count, 0) << life;
  }
}

TEST_F(ParticleTest, ADeadParticlesSlotTakesTheLastOneWhichMovesOnce) {
  srandom(3);
  // Lives spread over 0.2 to 1.8 seconds. With a duration of 0 emission ends in the first step, so
  // slots freed later are not filled again and the remaining particles can be compared with the
  // expected ones.
  KRParticleSystem* ps = make("max_particles = 6, life = 1, life_variance = 0.8, emission_rate = 1e6, duration = 0");
  ASSERT_TRUE(ps);
  ps->advance(kTiny);
  ASSERT_EQ(ps->count, 6);
  const float dt = 0.5f;
  std::vector<float> survivors;
  for (int i = 0; i < 6; ++i) {
    // Uses the same float subtraction as one step of ageing, since the lists are compared for
    // exact equality. A particle moved into a freed slot and then skipped would keep its old time;
    // one updated twice would lose dt twice.
    const float left = ps->particles[i].time_to_live - dt;
    if (left > 0) survivors.push_back(left);
  }
  ASSERT_GT(survivors.size(), 0u);
  ASSERT_LT(survivors.size(), 6u) << "the seed should give some lives below 0.5";
  ps->advance(dt);
  std::vector<float> remaining;
  for (int i = 0; i < ps->count; ++i) remaining.push_back(ps->particles[i].time_to_live);
  // Filling a freed slot from the end changes the order of the particles, so only the sorted times
  // can be compared.
  std::sort(survivors.begin(), survivors.end());
  std::sort(remaining.begin(), remaining.end());
  EXPECT_EQ(remaining, survivors);
}

// --- random values ---

TEST_F(ParticleTest, EachParticleTakesTwentyDrawsInOrder) {
  KRParticleSystem* ps = make(std::string(kOneAtOnce) +
                              ", life = 2, life_variance = 0.5, source_position_x = 3, source_position_y = 4,"
                              " source_position_variance_x = 1, source_position_variance_y = 2,"
                              " start_color_red = 0.5, start_color_green = 0.5, start_color_blue = 0.5,"
                              " start_color_alpha = 0.5, start_color_variance_red = 0.25,"
                              " start_color_variance_green = 0.25, start_color_variance_blue = 0.25,"
                              " start_color_variance_alpha = 0.25, end_color_red = 0.5, end_color_green = 0.5,"
                              " end_color_blue = 0.5, end_color_alpha = 0.5, end_color_variance_red = 0.4,"
                              " end_color_variance_green = 0.4, end_color_variance_blue = 0.4,"
                              " end_color_variance_alpha = 0.4, start_size = 2, start_size_variance = 1,"
                              " end_size = 3, end_size_variance = 1, start_spin = 10, start_spin_variance = 5,"
                              " end_spin = 20, end_spin_variance = 5, angle = 45, angle_variance = 10,"
                              " speed = 3, speed_variance = 1, radial_accel = 1, radial_accel_variance = 0.5,"
                              " tangential_accel = 2, tangential_accel_variance = 0.5, damping = 0.1,"
                              " damping_variance = 0.05");
  ASSERT_TRUE(ps);
  // Taken after creation and right before the step. The 21st value is not used by the particle: it
  // is what random() must return next if exactly twenty draws were made.
  const std::vector<long> r = draws(20240601, 21);
  ps->advance(kTiny);
  ASSERT_EQ(ps->count, 1);
  EXPECT_EQ(random(), r[20]) << "one particle takes exactly twenty draws";

  const KRParticle& p = ps->particles[0];
  const double ttl = 2 + 0.5 * unit(r[0]);
  // Covers the movement, ageing and fading within the tiny step. At a speed of at most 4 the
  // position shifts by about 4e-5.
  const double tolerance = 1e-3;
  EXPECT_NEAR(p.time_to_live, ttl, tolerance);
  EXPECT_NEAR(p.pos_x, 3 + unit(r[1]), tolerance);
  EXPECT_NEAR(p.pos_y, 4 + 2 * unit(r[2]), tolerance);
  // Reads red, green, blue and alpha as an array, so these four fields, and the four deltas, must
  // stay adjacent and in this order in KRParticle.
  const float* colour = &p.color_r;
  const float* delta = &p.delta_r;
  for (int c = 0; c < 4; ++c) {
    // Starts stay within 0.25 to 0.75 and ends within 0.1 to 0.9, so clamping never changes them.
    // All four start components are drawn before the end components, hence the offsets 3 and 7.
    const double start = 0.5 + 0.25 * unit(r[3 + c]);
    const double end = 0.5 + 0.4 * unit(r[7 + c]);
    EXPECT_NEAR(colour[c], start, tolerance) << "component " << c;
    // A delta is the whole change divided by this particle's own drawn life, not by the average
    // one, so each particle reaches its end value just as it dies.
    EXPECT_NEAR(delta[c], (end - start) / ttl, tolerance) << "component " << c;
  }
  const double size = 2 + unit(r[11]);
  EXPECT_NEAR(p.size, size, tolerance);
  EXPECT_NEAR(p.delta_size, (3 + unit(r[12]) - size) / ttl, tolerance);
  const double spin = 10 + 5 * unit(r[13]);
  EXPECT_NEAR(p.rotation, spin, tolerance);
  EXPECT_NEAR(p.delta_rotation, (20 + 5 * unit(r[14]) - spin) / ttl, tolerance);
  const double direction = (45 + 10 * unit(r[15])) * M_PI / 180;
  const double speed = 3 + unit(r[16]);
  EXPECT_NEAR(p.vel_x, std::cos(direction) * speed, tolerance);
  EXPECT_NEAR(p.vel_y, std::sin(direction) * speed, tolerance);
  EXPECT_NEAR(p.radial_accel, 1 + 0.5 * unit(r[17]), tolerance);
  EXPECT_NEAR(p.tangential_accel, 2 + 0.5 * unit(r[18]), tolerance);
  EXPECT_NEAR(p.damping, 0.1 + 0.05 * unit(r[19]), tolerance);
}

TEST_F(ParticleTest, SharesTheGeneratorWithLuaMathRandom) {
  ASSERT_TRUE(make(kOneAtOnce));
  // No variance is set, yet the particle still takes its twenty draws, so the next math.random()
  // gives the 21st value. Skipping draws for zero variances would change every seeded sequence
  // that follows.
  ASSERT_EQ(lua.run("math.randomseed(99)"
                    " local seen = {} for i = 1, 21 do seen[i] = math.random() end"
                    " math.randomseed(99) ps:Advance(1e-5) after = math.random() expected = seen[21]"),
            "");
  EXPECT_EQ(lua.eval("ps.max_particles == 1 and after == expected"), "true");
}

TEST_F(ParticleTest, SameSeedSameParticles) {
  const char* fields = "max_particles = 50, emission_rate = 100, life_variance = 0.5, angle_variance = 180,"
                       " speed_variance = 1, start_size_variance = 0.5, radial_accel_variance = 3";
  std::vector<float> runs[2];
  for (std::vector<float>& run : runs) {
    srandom(11);
    KRParticleSystem* ps = make(fields);
    ASSERT_TRUE(ps);
    // Half a second at 100 particles a second, enough to produce a crowd of them. The check for a
    // non-empty run below keeps two empty runs from passing as equal.
    for (int i = 0; i < 30; ++i) ps->advance(1 / 60.0f);
    for (int i = 0; i < ps->count; ++i) {
      run.insert(run.end(), {ps->particles[i].pos_x, ps->particles[i].pos_y, ps->particles[i].size});
    }
  }
  EXPECT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
}

// --- motion ---

TEST_F(ParticleTest, AccelerationsMoveParticlesByKnownAmounts) {
  // Velocity is updated first and the new velocity moves the particle. Gravity -10 over two steps
  // of 0.1 gives speeds -1 and -2, and positions -0.1 and -0.3. Damping 2 multiplies the speed by
  // 0.8 a step: 0.8, then 0.64, for 0.08 + 0.064 = 0.144. Radial and tangential directions are
  // taken from the origin, not from the source; at the origin itself there is no direction, and
  // the particle stays put.
  struct Case {
    const char* fields;
    int steps;
    float x, y, vx, vy;
  } cases[] = {
      {"speed = 0, gravity_y = -10", 2, 0, -0.3f, 0, -2},
      {"speed = 1, damping = 2", 2, 0.144f, 0, 0.64f, 0},
      {"speed = 0, source_position_x = 1, radial_accel = 10", 1, 1.1f, 0, 1, 0},
      {"speed = 0, source_position_x = 1, tangential_accel = 10", 1, 1, 0.1f, 0, 1},
      {"speed = 0, source_position_y = 2, radial_accel = -10", 1, 0, 1.9f, 0, -1},
      {"speed = 0, radial_accel = 5, tangential_accel = 7", 3, 0, 0, 0, 0},
      {"speed = 2, angle = 90", 1, 0, 0.2f, 0, 2},
      {"speed = 2, angle = 180, gravity_x = 1", 1, -0.19f, 0, -1.9f, 0},
  };
  for (const Case& c : cases) {
    KRParticleSystem* ps = make(std::string("max_particles = 1, emission_rate = 1000, life = 100, ") + c.fields);
    ASSERT_TRUE(ps);
    // The slot is filled in the first step and the particle moves through all of it, so the number
    // of steps is also the number of moves.
    for (int i = 0; i < c.steps; ++i) ps->advance(0.1f);
    ASSERT_EQ(ps->count, 1) << c.fields;
    const KRParticle& p = ps->particles[0];
    EXPECT_NEAR(p.pos_x, c.x, 1e-5) << c.fields;
    EXPECT_NEAR(p.pos_y, c.y, 1e-5) << c.fields;
    EXPECT_NEAR(p.vel_x, c.vx, 1e-5) << c.fields;
    EXPECT_NEAR(p.vel_y, c.vy, 1e-5) << c.fields;
  }
}

// --- colours, sizes and spin, as drawn ---

struct Corner {
  float x, y;
};

// The four vertices of slot 0: left-bottom, right-bottom, left-top, right-top.
static std::vector<Corner> corners(const KRParticleSystem* ps) {
  std::vector<Corner> result;
  for (int k = 0; k < 4; ++k) result.push_back({ps->vertices[k].x, ps->vertices[k].y});
  return result;
}

// Expected corners come in the order that corners() returns. At most four may be passed, as the
// loop indexes the actual ones without a check.
static void expect_corners(const KRParticleSystem* ps, std::initializer_list<Corner> expected,
                           const std::string& label) {
  std::vector<Corner> actual = corners(ps);
  int k = 0;
  for (const Corner& e : expected) {
    EXPECT_NEAR(actual[k].x, e.x, 1e-4) << label << " vertex " << k;
    EXPECT_NEAR(actual[k].y, e.y, 1e-4) << label << " vertex " << k;
    ++k;
  }
}

TEST_F(ParticleTest, ColoursFadeFromStartToEndAsBytes) {
  KRParticleSystem* ps = make("max_particles = 1, emission_rate = 1000, speed = 0,"
                              " start_color_green = 0, start_color_blue = 0,"
                              " end_color_red = 0, end_color_green = 0, end_color_alpha = 0");
  ASSERT_TRUE(ps);
  // A quarter of the life leaves red and alpha at 0.75 and brings blue to 0.25. The bytes are cut
  // off, not rounded: 191.25 becomes 191 and 63.75 becomes 63. Red is not multiplied by alpha.
  ps->advance(0.25f);
  for (int k = 0; k < 4; ++k) {
    const KRParticleVertex& v = ps->vertices[k];
    EXPECT_EQ(v.r, 191) << k;
    EXPECT_EQ(v.g, 0) << k;
    EXPECT_EQ(v.b, 63) << k;
    EXPECT_EQ(v.a, 191) << k;
  }
}

TEST_F(ParticleTest, ColoursOutsideTheUnitRangeAreClamped) {
  KRParticleSystem* ps = make("max_particles = 1, emission_rate = 1e6, speed = 0,"
                              " start_color_red = 2, start_color_green = -1, start_color_blue = 0.5,"
                              " start_color_variance_blue = 10, end_color_red = 2, end_color_green = -1,"
                              " end_color_blue = 0.5, end_color_variance_blue = 10");
  ASSERT_TRUE(ps);
  const std::vector<long> r = draws(5, 10);
  auto clamped = [](double v) { return v > 1 ? 1.0 : (v < 0 ? 0.0 : v); };
  // Draws 3 to 6 are the start colour and 7 to 10 the end colour, which puts blue at 5 and 9.
  // Clamping follows the variance and comes before the delta: red 2 to 2 is 1 to 1, with a delta
  // of 0. With a life of 1, the blue delta is simply end minus start.
  const double start_blue = clamped(0.5 + 10 * unit(r[5]));
  const double end_blue = clamped(0.5 + 10 * unit(r[9]));
  ps->advance(kTiny);
  const KRParticle& p = ps->particles[0];
  EXPECT_EQ(p.color_r, 1);
  EXPECT_EQ(p.color_g, 0);
  EXPECT_EQ(p.delta_r, 0);
  EXPECT_EQ(p.delta_g, 0);
  EXPECT_NEAR(p.color_b, start_blue, 1e-4);
  EXPECT_NEAR(p.delta_b, end_blue - start_blue, 1e-4);
  EXPECT_EQ(ps->vertices[0].r, 255);
  EXPECT_EQ(ps->vertices[0].g, 0);
}

TEST_F(ParticleTest, SizesScaleTheImageQuad) {
  KRParticleSystem* ps = make("max_particles = 1, emission_rate = 1000, speed = 0, life = 1,"
                              " start_size = 2, end_size = 0, source_position_x = 10");
  ASSERT_TRUE(ps);
  // The size goes from 2 to 0 in one second, so it is 1.5 now. The image's quad reaches 2 units
  // each way from its centre; scaled, it reaches 3, from 7 to 13 around the source at x = 10.
  ps->advance(0.25f);
  EXPECT_NEAR(ps->particles[0].size, 1.5f, 1e-6);
  expect_corners(ps, {{7, -3}, {13, -3}, {7, 3}, {13, 3}}, "size 1.5");
  ps->advance(0.25f);
  expect_corners(ps, {{8, -2}, {12, -2}, {8, 2}, {12, 2}}, "size 1");

  ps = make("max_particles = 1, emission_rate = 1000, speed = 0, start_size = -3, end_size = -1");
  ASSERT_TRUE(ps);
  // Both sizes are raised to 0 before the delta is worked out. Otherwise the delta would be 2 and
  // the quad would grow out of nothing.
  ps->advance(0.25f);
  EXPECT_EQ(ps->particles[0].size, 0);
  EXPECT_EQ(ps->particles[0].delta_size, 0);
  expect_corners(ps, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, "negative sizes become 0");
}

TEST_F(ParticleTest, PositiveSpinTurnsTheQuadClockwise) {
  KRParticleSystem* ps = make("max_particles = 1, emission_rate = 1000, speed = 0, start_spin = 90, end_spin = 90");
  ASSERT_TRUE(ps);
  // A clockwise quarter turn takes (x, y) to (y, -x), so left-bottom (-2, -2) lands on (-2, 2).
  // This is opposite to the emission angle, where 90 degrees points up along positive y.
  ps->advance(0.1f);
  // The right edge (right-bottom to right-top) now runs along the bottom.
  expect_corners(ps, {{-2, 2}, {-2, -2}, {2, 2}, {2, -2}}, "quarter turn");

  ps = make("max_particles = 1, emission_rate = 1000, speed = 0, life = 1, start_spin = 0, end_spin = 90");
  ASSERT_TRUE(ps);
  ps->advance(0.5f);
  EXPECT_NEAR(ps->particles[0].rotation, 45, 1e-4);
  // The distance from the centre to a corner of the quad. After 45 degrees the corners lie on the
  // axes.
  const float d = 2 * std::sqrt(2.0f);
  expect_corners(ps, {{-d, 0}, {0, -d}, {0, d}, {d, 0}}, "eighth turn");
}

// --- the node's action ---

TEST_F(ParticleTest, AdvancesWithItsNodeAndPausesWithIt) {
  KRParticleSystem* ps = make("max_particles = 100, life = 100, emission_rate = 10");
  ASSERT_TRUE(ps);
  ASSERT_EQ(lua.run("kr.ExecuteActions(1)"), "");
  EXPECT_EQ(ps->count, 0) << "an inactive node's action does not run";
  // The second that passed while the node was inactive is not owed: 0.35 seconds give three
  // particles and leave 0.05.
  ASSERT_EQ(lua.run("holder = kr.Translate(ps) holder:Activate() kr.ExecuteActions(0.35)"), "");
  EXPECT_EQ(ps->count, 3);
  ASSERT_EQ(lua.run("holder:Pause() kr.ExecuteActions(1)"), "");
  EXPECT_EQ(ps->count, 3) << "paused through its parent";
  // The paused second is not made up either. 0.4 seconds at half speed add 0.2 to the 0.05 owed,
  // enough for two more.
  ASSERT_EQ(lua.run("holder:Resume() ps.action_speed = 0.5 kr.ExecuteActions(0.4)"), "");
  EXPECT_EQ(ps->count, 5) << "half speed: 0.2 seconds more";
  ASSERT_EQ(lua.run("ps:Advance(0.1)"), "");
  EXPECT_EQ(ps->count, 6) << "the script can advance it as well";
  ASSERT_EQ(lua.run("holder:Deactivate() kr.ExecuteActions(1)"), "");
  EXPECT_EQ(ps->count, 6);
}

// --- bad values ---

TEST_F(ParticleTest, NonFiniteFieldsNeverBreakTheSystem) {
  const char* fields[] = {
      "duration", "life", "life_variance", "emission_rate", "source_position_x", "source_position_y",
      "source_position_variance_x", "source_position_variance_y", "angle", "angle_variance", "gravity_x",
      "gravity_y", "speed", "speed_variance", "tangential_accel", "tangential_accel_variance",
      "radial_accel", "radial_accel_variance", "damping", "damping_variance", "start_size",
      "start_size_variance", "end_size", "end_size_variance", "start_color_red", "start_color_green",
      "start_color_blue", "start_color_alpha", "start_color_variance_red", "start_color_variance_green",
      "start_color_variance_blue", "start_color_variance_alpha", "end_color_red", "end_color_green",
      "end_color_blue", "end_color_alpha", "end_color_variance_red", "end_color_variance_green",
      "end_color_variance_blue", "end_color_variance_alpha", "start_spin", "start_spin_variance", "end_spin",
      "end_spin_variance",
  };
  // 1e30 is finite and fits a float, but its square does not, so it reaches overflows that appear
  // only in the middle of a calculation.
  for (const char* value : {"0/0", "1/0", "-1/0", "1e30", "-1e30"}) {
    for (const char* field : fields) {
      // Serves both as the field assignment in the constructor and as the label of a failure.
      const std::string label = std::string(field) + " = " + value;
      KRParticleSystem* ps = make("max_particles = 20, emission_rate = 100, life_variance = 0.5, " + label);
      ASSERT_TRUE(ps) << label;
      for (int i = 0; i < 5; ++i) ps->advance(0.05f);
      EXPECT_GE(ps->count, 0) << label;
      EXPECT_LE(ps->count, 20) << label;
      for (int i = 0; i < ps->count; ++i) {
        // Also catches a size that is not a number, since the comparison is false for it.
        EXPECT_GE(ps->particles[i].size, 0) << label;
        EXPECT_FALSE(std::isnan(ps->particles[i].time_to_live)) << label;
      }
      EXPECT_EQ(lua.run("kr.DrawSceneNode(ps)"), "") << label;
    }
  }
  KRParticleSystem* ps = make("max_particles = 3, emission_rate = 0/0");
  ASSERT_TRUE(ps);
  ps->advance(1);
  EXPECT_EQ(ps->count, 0) << "not a number is no rate";
}

TEST_F(ParticleTest, NonFiniteStepsNeverBreakTheSystem) {
  KRParticleSystem* ps = make("max_particles = 5, emission_rate = 100");
  ASSERT_TRUE(ps);
  // One system takes all the steps in turn, each followed by an ordinary step and a draw, so
  // damage left behind by one bad value would still show in the later rounds.
  for (const char* dt : {"0/0", "1/0", "-1/0", "-1", "0"}) {
    EXPECT_EQ(lua.run(std::string("ps:Advance(") + dt + ") ps:Advance(0.1) kr.DrawSceneNode(ps)"), "") << dt;
    EXPECT_LE(ps->count, 5) << dt;
    EXPECT_GE(ps->count, 0) << dt;
  }
}
