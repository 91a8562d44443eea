// box2d.Joint: what every joint shares (its bodies, anchors, reaction,
// destruction) and the lifetime rules of physics/krjoint.h.
#include "physics/krjoint.h"

#include <cmath>

#include "base/krutil.h"

// Keeps a joint's script object and its Box2D joint consistent whichever goes first. Explicit
// destruction detaches the object, drops it from the world's set and reference, and then frees the
// Box2D joint; a collected object only unlinks itself and leaves the Box2D joint in place. A null
// world here means detach has already run. Readers answer 0 once physics_joint is null, and values
// cross the script boundary through two conversions chosen by kind.
KRJoint::~KRJoint() {
  if (!world) return;
  world->joints.erase(this);
  detach();
}

void KRJoint::detach() {
  // With its user data cleared, a Box2D joint that outlives its object is still destroyed
  // normally, as destroy then skips the object's part.
  if (physics_joint) physics_joint->GetUserData().pointer = 0;
  physics_joint = nullptr;
  world.forget();
}

float KRJoint::to_script(float value, KRJointValue kind) const {
  switch (kind) {
    case KRJointValue::angle:
      return value * kRadiansToDegrees;
    case KRJointValue::length:
      // Lengths read the scale through world, so callers must make sure the joint is not detached,
      // as anchor does.
      return value * world->scale;
    default:
      return value;
  }
}

bool KRJoint::from_script(const char* field, float value, KRJointValue kind, float* out) const {
  // NaN slips past this comparison and is caught by the finite check below.
  if (kind == KRJointValue::non_negative && value < 0) {
    krLog("WARNING: %s field '%s' must not be negative; %g ignored", class_name, field, value);
    return false;
  }
  float converted = kind == KRJointValue::angle    ? value * kDegreesToRadians
                    : kind == KRJointValue::length ? value / world->scale
                                                   : value;
  // Both values are tested because the division can overflow: 1e38 at a scale of 0.001 does not
  // fit a float. On failure *out is left untouched.
  if (!krFiniteOrWarn(class_name, field, value) || !krFiniteOrWarn(class_name, field, converted)) return false;
  *out = converted;
  return true;
}

bool KRJoint::limits_ordered(const char* field, float lower, float upper) const {
  // Equal limits are accepted; a lower of 10 with an upper of 5 is refused.
  if (lower <= upper) return true;
  krLog("WARNING: %s field '%s' would put the lower limit above the upper; ignored", class_name, field);
  return false;
}

float KRJoint::anchor(bool of_b, bool y) const {
  if (!physics_joint) return 0;
  b2Vec2 p = of_b ? physics_joint->GetAnchorB() : physics_joint->GetAnchorA();
  return to_script(y ? p.y : p.x, KRJointValue::length);
}

float KRJoint::get_reaction_x() const {
  // Box2D keeps the last step's impulse, and the inverse time step turns it into a force: 0.5 at
  // 60 steps per second reads as 30. Before the first step inverse_dt is 0, and so is the result.
  return physics_joint ? physics_joint->GetReactionForce(world->inverse_dt).x : 0;
}

float KRJoint::get_reaction_y() const {
  return physics_joint ? physics_joint->GetReactionForce(world->inverse_dt).y : 0;
}

float KRJoint::get_reaction_torque() const {
  return physics_joint ? physics_joint->GetReactionTorque(world->inverse_dt) : 0;
}

// --- destruction ---

// Destroys the Box2D joint, every gear joint coupling it first, and lets go
// of the script object, if it still has one (a finalizer may have run).
static void destroy(lua_State* L, int world_index, KRWorld* world, b2Joint* joint) {
  for (b2Joint* other = world->physics_world->GetJointList(); other;) {
    // Fetched first because destroy frees the gear. The nested call finds no gear coupling this
    // one, so it frees nothing else and next stays valid. Gears go first because they hold
    // pointers to the joints they couple.
    b2Joint* next = other->GetNext();  // a gear is never coupled itself
    if (other->GetType() == e_gearJoint) {
      auto* gear = static_cast<b2GearJoint*>(other);
      if (gear->GetJoint1() == joint || gear->GetJoint2() == joint) destroy(L, world_index, world, other);
    }
    other = next;
  }
  if (KRJoint* object = krJointOf(joint)) {
    // detach forgets the object's world, which is why the world is passed in separately.
    object->detach();
    world->joints.erase(object);
    object->in_world.clear(L, world_index);
  }
  world->physics_world->DestroyJoint(joint);
}

void krDestroyJoint(lua_State* L, int world_index, KRJoint* joint) {
  if (joint->physics_joint) destroy(L, world_index, joint->world.get(), joint->physics_joint);
}

// Takes the head of the list anew each time, because destroying one joint may also remove gear
// joints from the same list, and a saved next edge could be gone.
void krDestroyJointsOf(lua_State* L, int world_index, KRWorld* world, b2Body* body) {
  while (b2JointEdge* edge = body->GetJointList()) destroy(L, world_index, world, edge->joint);
}

// joint:Destroy(): the Box2D joint goes (gear joints coupling it first).
static int joint_destroy(lua_State* L) {
  krLuaCheckNArgs(L, 1);
  KRJoint* joint = kr_expect_KRJoint(L, 1);
  if (!joint->physics_joint) return 0;
  krRefuseWhileStepping(L, joint->world.get(), "destroy a joint");
  // The world is the owner of in_world, so it has to be on the stack for the reference to be
  // cleared. It is pushed before detach forgets it.
  joint->world.push(L, 1);
  krDestroyJoint(L, lua_gettop(L), joint);
  return 0;
}

static int construct_joint_directly(lua_State* L) {
  return luaL_error(L, "Joints cannot be constructed directly; use world:RevoluteJoint(options) and the like");
}

KR_CLASS(KRJoint, "box2d.Joint", "kr.Object",
         KR_METHOD(new, construct_joint_directly),
         KR_FIELD_RO(world),
         KR_FIELD_RO(a),
         KR_FIELD_RO(b),
         KR_PROPERTY_RO(destroyed, get_destroyed),
         KR_PROPERTY_RO(anchor_ax, get_anchor_ax),
         KR_PROPERTY_RO(anchor_ay, get_anchor_ay),
         KR_PROPERTY_RO(anchor_bx, get_anchor_bx),
         KR_PROPERTY_RO(anchor_by, get_anchor_by),
         KR_PROPERTY_RO(reaction_x, get_reaction_x),
         KR_PROPERTY_RO(reaction_y, get_reaction_y),
         KR_PROPERTY_RO(reaction_torque, get_reaction_torque),
         KR_METHOD(Destroy, joint_destroy));
