// The world methods that create joints, one per kind, each from an option
// table in the style of world:Body. Every value is checked before Box2D
// sees it: its assertions stop the program on bad definitions.
#include <box2d/b2_settings.h>

#include <cmath>
#include <new>
#include <utility>

#include "binding/kroptiontables.h"
#include "physics/krjoint.h"

namespace {

// The option table at 2 of a world method, with the world at 1.
struct Options {
  // The same state the methods below index with fixed slots 1 and 2, so those slots must stay in
  // place while an Options is in use.
  lua_State* L;
  // Not owned: the world's userdata in slot 1 keeps it alive during the call.
  KRWorld* world;
  // Script-side name such as "world:WeldJoint", put in front of error messages.
  const char* function;

  // Pushes the value under key, which must be present.
  void push_required(const char* key) const {
    // On success the value stays on the stack and the caller must pop it or count on its slot.
    // Only nil counts as missing, so false passes here and is left to the caller's type check.
    krRawField(L, 2, key);
    if (lua_isnil(L, -1)) luaL_error(L, "%s: missing option '%s'", function, key);
  }

  // Returns the Box2D body under key, leaving the stack as it was. A wrong type, a destroyed body
  // or a body of another world raises a Lua error, which leaves the calling world method at once.
  b2Body* body(const char* key) const {
    push_required(key);
    if (!kr_is_KRBody(L, -1) || lua_type(L, -1) != LUA_TUSERDATA) {
      luaL_error(L, "%s: option '%s' must be a box2d.Body", function, key);
    }
    KRBody* body = kr_expect_KRBody(L, -1);
    // Popping is fine before the last use of body, because the option table in slot 2 still
    // references the object.
    lua_pop(L, 1);
    if (!body->physics_body) luaL_error(L, "%s: the body '%s' is destroyed", function, key);
    // A Box2D joint can only link bodies of one world.
    if (body->world.get() != world) luaL_error(L, "%s: the body '%s' belongs to another world", function, key);
    return body->physics_body;
  }

  float number(const char* key, float fallback) const {
    float value = fallback;
    krOptFinite(L, 2, key, &value);
    return value;
  }

  // The fallback goes through the same test as a given value, so callers must pass one that is not
  // negative.
  float non_negative(const char* key, float fallback) const {
    float value = number(key, fallback);
    if (value < 0) luaL_error(L, "%s: option '%s' must not be negative", function, key);
    return value;
  }

  // Scripts give degrees and definitions hold radians. The fallback is turned into degrees first
  // so that both cases share the conversion back: an option of 180 yields about 3.1416.
  float angle(const char* key, float fallback_radians) const {
    return number(key, fallback_radians * kRadiansToDegrees) * kDegreesToRadians;
  }

  // The fallback is already in physics units and is returned unscaled; only a given option is
  // divided by the scale. With a scale of 50, an option of 100 becomes 2.
  float length(const char* key, float fallback) const {
    float value;
    if (!krOptFinite(L, 2, key, &value)) return fallback;
    value /= world->scale;
    // A finite option can still overflow when the scale is below 1: 1e38 divided by 0.1 exceeds
    // the range of a float.
    if (!std::isfinite(value)) luaL_error(L, "%s: option '%s' is out of range", function, key);
    return value;
  }

  // Each coordinate falls back on its own, so a script may give only x and keep the fallback's y.
  b2Vec2 point(const char* key_x, const char* key_y, const b2Vec2& fallback) const {
    return b2Vec2(length(key_x, fallback.x), length(key_y, fallback.y));
  }

  // A unit axis from its two components, (1, 0) by default.
  b2Vec2 axis() const {
    // The components default separately: axis_y = 1 alone gives (1, 1), a diagonal, so a vertical
    // axis needs axis_x = 0 as well.
    b2Vec2 axis(number("axis_x", 1), number("axis_y", 0));
    // Normalize returns the length from before scaling: (3, 4) gives 5 and becomes (0.6, 0.8),
    // while (0, 0) gives 0 and is refused.
    if (axis.Normalize() < b2_epsilon) luaL_error(L, "%s: the axis (axis_x, axis_y) has no direction", function);
    return axis;
  }

  bool flag(const char* key, bool fallback) const { return krOptBool(L, 2, key, fallback); }

  // Takes values already converted for Box2D; the keys serve the message only. Equal ends are
  // allowed, and the order is checked even when the limit is switched off, since a script can
  // enable it later.
  void limits(const char* lower_key, const char* upper_key, float lower, float upper) const {
    if (lower > upper) luaL_error(L, "%s: option '%s' is above '%s'", function, lower_key, upper_key);
  }

  // A spring as Box2D takes it (stiffness, damping) or as games think of it
  // (frequency in hertz, damping ratio), converted for the two bodies.
  void spring(bool angular, const b2Body* a, const b2Body* b, float frequency, float ratio, float* stiffness,
              float* damping) const {
    // On entry stiffness and damping hold the definition's defaults, on return the result. The two
    // vocabularies may not be mixed, as each sets both numbers.
    bool box2d_terms = present("stiffness") || present("damping");
    bool game_terms = present("frequency") || present("damping_ratio");
    if (box2d_terms && game_terms) {
      luaL_error(L, "%s: give 'stiffness' and 'damping' or 'frequency' and 'damping_ratio', not both", function);
    }
    // A frequency argument of 0 means the kind has no spring by default, so without any option the
    // definition's own values stand. The mouse joint passes 5 and therefore goes on to the
    // conversion below.
    if (box2d_terms || (!game_terms && frequency == 0)) {
      *stiffness = non_negative("stiffness", *stiffness);
      *damping = non_negative("damping", *damping);
      return;
    }
    frequency = non_negative("frequency", frequency);
    ratio = non_negative("damping_ratio", ratio);
    // Angular springs are scaled by the bodies' rotational inertia, linear ones by their mass. For
    // a body of mass 1 against a massless one, 5 Hz and a ratio of 0.7 give a stiffness of about
    // 987 and a damping of about 44.
    if (angular) {
      b2AngularStiffness(*stiffness, *damping, frequency, ratio, a, b);
    } else {
      b2LinearStiffness(*stiffness, *damping, frequency, ratio, a, b);
    }
  }

  // Leaves the stack unchanged and, like push_required, treats false as present.
  bool present(const char* key) const {
    krRawField(L, 2, key);
    bool there = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return there;
  }
};

// The world and its option table, checked; nothing may be created while
// the world steps.
Options read_options(lua_State* L, const char* function, std::initializer_list<const char*> known) {
  krLuaCheckNArgs(L, 2);
  KRWorld* world = kr_expect_KRWorld(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  // Fixes the stack at two slots, which makes the next value pushed land in slot 3;
  // krWorldGearJoint relies on this.
  lua_settop(L, 2);
  krRefuseWhileStepping(L, world, "create a joint");
  // The known list has to name each key the method reads, so a new option must be added there too.
  krLuaCheckOptions(L, 2, function, known);
  return Options{L, world, function};
}

// The two bodies of a joint, which must differ.
void read_bodies(const Options& o, b2JointDef* def) {
  // Must run before the definition's Initialize, which reads the poses of both bodies. Initialize
  // leaves collideConnected alone, so the flag set here survives.
  def->bodyA = o.body("a");
  def->bodyB = o.body("b");
  if (def->bodyA == def->bodyB) luaL_error(o.L, "%s: 'a' and 'b' must be different bodies", o.function);
  def->collideConnected = o.flag("collide_connected", def->collideConnected);
}

// The limits of a joint that slides along an axis (prismatic, wheel).
template <class Def>
void read_translation_limits(const Options& o, Def* def) {
  // The limits are read even when the limit is off, so that enabling it later finds them in place.
  // A template serves because the two definitions share field names but no base class that holds
  // them.
  def->enableLimit = o.flag("limit", false);
  def->lowerTranslation = o.length("lower_translation", 0);
  def->upperTranslation = o.length("upper_translation", 0);
  o.limits("lower_translation", "upper_translation", def->lowerTranslation, def->upperTranslation);
}

// The joint fields that refer to the option values under the given keys.
using BodyRefs = std::initializer_list<std::pair<const char*, KRRef<KRBody> KRJoint::*>>;

// Creates the joint and pushes its script object. It refers to its world
// and to the bodies under the keys in refs.
template <class K>
K* create_joint(const Options& o, b2JointDef* def, BodyRefs refs) {
  lua_State* L = o.L;
  // The script object comes first: if allocating it raises a Lua error, no Box2D joint has been
  // made yet.
  K* joint = krLuaPushNew<K>(L);
  int object = lua_gettop(L);
  joint->world.set(L, object, 1);
  // The cast to KRJoint* matters because krJointOf turns the stored integer straight back into a
  // KRJoint*, not into a K*.
  def->userData.pointer = reinterpret_cast<uintptr_t>(static_cast<KRJoint*>(joint));
  joint->physics_joint = o.world->physics_world->CreateJoint(def);
  // Here the world in slot 1 is the owner and the joint the target, the reverse of joint->world.
  // This reference keeps the script object alive when the script drops its own.
  joint->in_world.set(L, 1, object);
  o.world->joints.insert(joint);
  // The objects are fetched again from the option table, since the definition holds only Box2D
  // bodies. The keys in refs must have been checked by the caller.
  for (const auto& ref : refs) {
    krRawField(L, 2, ref.first);
    (joint->*ref.second).set(L, object, -1);
    lua_pop(L, 1);
  }
  // Drops anything above the new object, leaving it on top as the world method's result.
  lua_settop(L, object);
  return joint;
}

// The same, returning the count of results for a world method.
template <class K>
int create(const Options& o, b2JointDef* def, BodyRefs refs) {
  create_joint<K>(o, def, refs);
  return 1;
}

// Shared by the kinds that take both "a" and "b". As a namespace-scope constant it keeps its
// backing array alive for the whole program.
const BodyRefs kBodies = {{"a", &KRJoint::a}, {"b", &KRJoint::b}};

}  // namespace

// --- the ten kinds ---

int krWorldRevoluteJoint(lua_State* L) {
  Options o = read_options(L, "world:RevoluteJoint",
                           {"a", "b", "x", "y", "collide_connected", "limit", "lower_angle", "upper_angle", "motor",
                            "motor_speed", "max_motor_torque"});
  b2RevoluteJointDef def;
  read_bodies(o, &def);
  // The anchor is a world point, by default the position of body b. Initialize also records the
  // bodies' present relative angle as the reference, so the joint's angle starts at 0 and the
  // limits count from this pose.
  def.Initialize(def.bodyA, def.bodyB, o.point("x", "y", def.bodyB->GetPosition()));
  def.enableLimit = o.flag("limit", false);
  def.lowerAngle = o.angle("lower_angle", 0);
  def.upperAngle = o.angle("upper_angle", 0);
  // Both ends are compared in radians, after conversion.
  o.limits("lower_angle", "upper_angle", def.lowerAngle, def.upperAngle);
  def.enableMotor = o.flag("motor", false);
  def.motorSpeed = o.angle("motor_speed", 0);
  def.maxMotorTorque = o.non_negative("max_motor_torque", 0);
  return create<KRRevoluteJoint>(o, &def, kBodies);
}

int krWorldPrismaticJoint(lua_State* L) {
  Options o = read_options(L, "world:PrismaticJoint",
                           {"a", "b", "x", "y", "axis_x", "axis_y", "collide_connected", "limit", "lower_translation",
                            "upper_translation", "motor", "motor_speed", "max_motor_force"});
  b2PrismaticJointDef def;
  read_bodies(o, &def);
  // The pose at creation becomes translation 0, from which the limits below are measured along the
  // axis.
  def.Initialize(def.bodyA, def.bodyB, o.point("x", "y", def.bodyB->GetPosition()), o.axis());
  read_translation_limits(o, &def);
  def.enableMotor = o.flag("motor", false);
  // A linear motor, so its speed is a length per second, unlike the revolute and wheel motors.
  def.motorSpeed = o.length("motor_speed", 0);
  def.maxMotorForce = o.non_negative("max_motor_force", 0);
  return create<KRPrismaticJoint>(o, &def, kBodies);
}

int krWorldDistanceJoint(lua_State* L) {
  Options o = read_options(L, "world:DistanceJoint",
                           {"a", "b", "ax", "ay", "bx", "by", "collide_connected", "length", "min_length",
                            "max_length", "stiffness", "damping", "frequency", "damping_ratio"});
  b2DistanceJointDef def;
  read_bodies(o, &def);
  // Initialize measures the distance between the anchors and stores it as the length, which is the
  // fallback on the next line.
  def.Initialize(def.bodyA, def.bodyB, o.point("ax", "ay", def.bodyA->GetPosition()),
                 o.point("bx", "by", def.bodyB->GetPosition()));
  def.length = o.length("length", def.length);
  // Both ends default to the length just settled, so this must follow it. With a scale of 50,
  // length = 100 alone gives 2 for all three, a rigid rod; adding min_length = 50 allows 1 to 2.
  def.minLength = o.length("min_length", def.length);
  def.maxLength = o.length("max_length", def.length);
  // The maximum needs no test of its own, because the limits check puts it at or above the
  // minimum.
  if (def.length < 0 || def.minLength < 0) luaL_error(o.L, "%s: lengths must not be negative", o.function);
  o.limits("min_length", "max_length", def.minLength, def.maxLength);
  // Box2D applies this spring only while the minimum length is below the maximum.
  o.spring(false, def.bodyA, def.bodyB, 0, 0, &def.stiffness, &def.damping);
  return create<KRDistanceJoint>(o, &def, kBodies);
}

int krWorldWeldJoint(lua_State* L) {
  Options o = read_options(L, "world:WeldJoint",
                           {"a", "b", "x", "y", "collide_connected", "stiffness", "damping", "frequency",
                            "damping_ratio"});
  b2WeldJointDef def;
  read_bodies(o, &def);
  def.Initialize(def.bodyA, def.bodyB, o.point("x", "y", def.bodyB->GetPosition()));
  // The spring of a weld acts on rotation, hence the angular conversion; without spring options
  // the weld is rigid.
  o.spring(true, def.bodyA, def.bodyB, 0, 0, &def.stiffness, &def.damping);
  return create<KRWeldJoint>(o, &def, kBodies);
}

int krWorldWheelJoint(lua_State* L) {
  Options o = read_options(L, "world:WheelJoint",
                           {"a", "b", "x", "y", "axis_x", "axis_y", "collide_connected", "limit", "lower_translation",
                            "upper_translation", "motor", "motor_speed", "max_motor_torque", "stiffness", "damping",
                            "frequency", "damping_ratio"});
  b2WheelJointDef def;
  read_bodies(o, &def);
  def.Initialize(def.bodyA, def.bodyB, o.point("x", "y", def.bodyB->GetPosition()), o.axis());
  read_translation_limits(o, &def);
  def.enableMotor = o.flag("motor", false);
  // The motor turns the wheel, so its speed is in degrees per second, although the limits above
  // are lengths along the axis.
  def.motorSpeed = o.angle("motor_speed", 0);
  def.maxMotorTorque = o.non_negative("max_motor_torque", 0);
  // The suspension spring works along the axis and so takes the linear conversion.
  o.spring(false, def.bodyA, def.bodyB, 0, 0, &def.stiffness, &def.damping);
  return create<KRWheelJoint>(o, &def, kBodies);
}

int krWorldMotorJoint(lua_State* L) {
  Options o = read_options(L, "world:MotorJoint",
                           {"a", "b", "collide_connected", "linear_offset_x", "linear_offset_y", "angular_offset",
                            "max_force", "max_torque", "correction_factor"});
  b2MotorJointDef def;
  read_bodies(o, &def);
  // Initialize stores the present offset and angle of body b relative to body a. The options below
  // use them as fallbacks, so a joint made without offsets holds the current pose.
  def.Initialize(def.bodyA, def.bodyB);
  def.linearOffset = o.point("linear_offset_x", "linear_offset_y", def.linearOffset);
  def.angularOffset = o.angle("angular_offset", def.angularOffset);
  def.maxForce = o.non_negative("max_force", def.maxForce);
  def.maxTorque = o.non_negative("max_torque", def.maxTorque);
  def.correctionFactor = o.number("correction_factor", def.correctionFactor);
  // The same range as KRMotorJoint::set_correction_factor, but a bad option raises an error here
  // instead of a logged warning.
  if (def.correctionFactor < 0 || def.correctionFactor > 1) {
    luaL_error(o.L, "%s: option 'correction_factor' must be from 0 to 1", o.function);
  }
  return create<KRMotorJoint>(o, &def, kBodies);
}

int krWorldMouseJoint(lua_State* L) {
  Options o = read_options(L, "world:MouseJoint",
                           {"body", "x", "y", "collide_connected", "max_force", "stiffness", "damping", "frequency",
                            "damping_ratio"});
  b2MouseJointDef def;
  // Only one body is given by the script; the world's ground body stands in as the first, so
  // read_bodies does not apply.
  def.bodyA = o.world->ground();
  def.bodyB = o.body("body");
  def.collideConnected = o.flag("collide_connected", false);
  // The target is also the grip: Box2D notes which point of the body lies under it at creation and
  // then pulls that point towards later targets.
  def.target = o.point("x", "y", def.bodyB->GetPosition());
  // Scales with the body, so a heavier one can still be pulled: a mass of 2 gives 2000.
  def.maxForce = o.non_negative("max_force", 1000 * def.bodyB->GetMass());
  o.spring(false, def.bodyA, def.bodyB, 5, 0.7f, &def.stiffness, &def.damping);
  // The body is dragged from where it is, wherever it sleeps.
  krWake(def.bodyB);
  // The option "body" fills the reference b; a stays unset, as the ground was not named by the
  // script.
  return create<KRMouseJoint>(o, &def, {{"body", &KRJoint::b}});
}

int krWorldPulleyJoint(lua_State* L) {
  Options o = read_options(L, "world:PulleyJoint",
                           {"a", "b", "ground_ax", "ground_ay", "ground_bx", "ground_by", "ax", "ay", "bx", "by",
                            "ratio", "collide_connected"});
  b2PulleyJointDef def;
  read_bodies(o, &def);
  // The ground anchors have no sensible default, so their presence is checked before point() could
  // fall back to zero. Each check leaves a value on the stack, hence the pop of four.
  for (const char* key : {"ground_ax", "ground_ay", "ground_bx", "ground_by"}) o.push_required(key);
  lua_pop(L, 4);
  b2Vec2 ground_a = o.point("ground_ax", "ground_ay", b2Vec2_zero);
  b2Vec2 ground_b = o.point("ground_bx", "ground_by", b2Vec2_zero);
  b2Vec2 anchor_a = o.point("ax", "ay", def.bodyA->GetPosition());
  b2Vec2 anchor_b = o.point("bx", "by", def.bodyB->GetPosition());
  float ratio = o.number("ratio", 1);
  // Written as a negated comparison so that a NaN would fail too; Box2D asserts that the ratio
  // exceeds b2_epsilon.
  if (!(ratio > b2_epsilon)) luaL_error(o.L, "%s: option 'ratio' must be positive", o.function);
  // Box2D gives a rope segment no direction when it is this short. With the stock slop of 0.005
  // the bound is 0.05 physics units.
  if (b2Distance(ground_a, anchor_a) < 10 * b2_linearSlop || b2Distance(ground_b, anchor_b) < 10 * b2_linearSlop) {
    luaL_error(o.L, "%s: each anchor must lie away from its ground anchor", o.function);
  }
  // Initialize takes the two rope lengths from the distances between these points.
  def.Initialize(def.bodyA, def.bodyB, ground_a, ground_b, anchor_a, anchor_b, ratio);
  return create<KRPulleyJoint>(o, &def, kBodies);
}

// The live revolute or prismatic joint under key, in the options' world;
// pushed on the stack.
static KRJoint* coupled_joint(const Options& o, const char* key) {
  lua_State* L = o.L;
  o.push_required(key);
  bool geared = lua_type(L, -1) == LUA_TUSERDATA && (kr_is_KRRevoluteJoint(L, -1) || kr_is_KRPrismaticJoint(L, -1));
  if (!geared) {
    luaL_error(L, "%s: option '%s' must be a box2d.RevoluteJoint or a box2d.PrismaticJoint", o.function, key);
  }
  KRJoint* joint = kr_expect_KRJoint(L, -1);
  // This test has to precede the one on the world, because a detached joint has also forgotten its
  // world and would get the wrong message.
  if (!joint->physics_joint) luaL_error(L, "%s: the joint '%s' is destroyed", o.function, key);
  if (joint->world.get() != o.world) luaL_error(L, "%s: the joint '%s' belongs to another world", o.function, key);
  return joint;
}

int krWorldGearJoint(lua_State* L) {
  Options o = read_options(L, "world:GearJoint", {"joint1", "joint2", "ratio", "collide_connected"});
  b2GearJointDef def;
  // The two calls leave their joints in slots 3 and 4, which the references set further down
  // depend on; nothing may be pushed before or between them.
  def.joint1 = coupled_joint(o, "joint1")->physics_joint;
  def.joint2 = coupled_joint(o, "joint2")->physics_joint;
  def.bodyA = def.joint1->GetBodyB();
  def.bodyB = def.joint2->GetBodyB();
  // Also refuses the same joint given twice, since its second body would then appear on both
  // sides.
  if (def.bodyA == def.bodyB) {
    luaL_error(o.L, "%s: the second bodies of 'joint1' and 'joint2' must differ", o.function);
  }
  def.ratio = o.number("ratio", 1);
  def.collideConnected = o.flag("collide_connected", false);
  // No body references are passed, as the option table has no body keys; they are filled in below
  // from the coupled joints.
  KRGearJoint* gear = create_joint<KRGearJoint>(o, &def, {});
  int object = lua_gettop(L);
  // These references let the gear reach the script objects of the joints it couples.
  gear->joint1.set(L, object, 3);
  gear->joint2.set(L, object, 4);
  // A gear turns the second bodies of the joints it couples.
  gear->joint1->b.push(L, 3);
  gear->a.set(L, object, -1);
  gear->joint2->b.push(L, 4);
  gear->b.set(L, object, -1);
  // Removes the two bodies pushed above, so that the gear is on top as the single result.
  lua_settop(L, object);
  return 1;
}

int krWorldFrictionJoint(lua_State* L) {
  Options o = read_options(L, "world:FrictionJoint",
                           {"a", "b", "x", "y", "collide_connected", "max_force", "max_torque"});
  b2FrictionJointDef def;
  read_bodies(o, &def);
  def.Initialize(def.bodyA, def.bodyB, o.point("x", "y", def.bodyB->GetPosition()));
  // Both maxima default to 0, so a joint made without them has no effect until a script raises
  // one.
  def.maxForce = o.non_negative("max_force", 0);
  def.maxTorque = o.non_negative("max_torque", 0);
  return create<KRFrictionJoint>(o, &def, kBodies);
}
