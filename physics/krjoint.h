// Joints ("box2d.Joint" and its ten classes, one per kind of Box2D joint):
// what they hold, the accessors scripts read and write, and their lifetime.
//
// Lifetime: a world references each live joint, as it does its bodies, and a
// joint references its world and bodies. Destroying a joint, a body it joins
// or a joint a gear joint couples destroys the Box2D joint (gear joints
// first, since Box2D would leave them pointing at a freed joint); the script
// object stays as an inert husk whose numbers read 0 and whose setters do
// nothing. The world's destructor and the joint's unlink each other in
// whichever order the collector runs them.
//
// Units as for bodies: lengths and positions in world units, angles in
// degrees, forces, torques, stiffness and damping in physics units.
#pragma once

#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_motor_joint.h>
#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <lua.hpp>

#include "physics/krbox2d.h"

// How a number crosses the script boundary.
enum class KRJointValue {
  number,        // as it is
  non_negative,  // as it is; negative values are refused (maxima, springs)
  angle,         // degrees for scripts, radians for Box2D
  length,        // world units for scripts, physics units for Box2D
};

class KRJoint : public KRObject {
 public:
  ~KRJoint() override;

  bool get_destroyed() const { return physics_joint == nullptr; }
  float get_anchor_ax() const { return anchor(false, false); }
  float get_anchor_ay() const { return anchor(false, true); }
  float get_anchor_bx() const { return anchor(true, false); }
  float get_anchor_by() const { return anchor(true, true); }
  float get_reaction_x() const;
  float get_reaction_y() const;
  float get_reaction_torque() const;

  // Forgets the Box2D joint, leaving Box2D untouched apart from the user
  // data that pointed back here.
  void detach();

  b2Joint* physics_joint = nullptr;  // owned by the world
  KRRef<KRWorld> world{"world"};  // forgotten once detached
  // The world's reference that keeps the joint alive while Box2D has it;
  // its owner is the world.
  KRRef<KRJoint> in_world;
  KRRef<KRBody> a{"a"};
  KRRef<KRBody> b{"b"};
  const char* class_name = "box2d.Joint";  // for warnings

 protected:
  template <class J>
  J* as() const {
    return static_cast<J*>(physics_joint);
  }
  float to_script(float value, KRJointValue kind) const;
  // The value for Box2D; false (after a warning naming the field) when it
  // is not finite or breaks the kind's rule.
  bool from_script(const char* field, float value, KRJointValue kind, float* out) const;

  // Accessors of the live joint; 0 and nothing once it is destroyed.
  template <class J>
  float read(float (J::*get)() const, KRJointValue kind) const {
    return physics_joint ? to_script((as<J>()->*get)(), kind) : 0;
  }
  template <class J>
  float read_vector(const b2Vec2& (J::*get)() const, bool y) const {
    return physics_joint ? to_script(y ? (as<J>()->*get)().y : (as<J>()->*get)().x, KRJointValue::length) : 0;
  }
  template <class J>
  float read_vector(b2Vec2 (J::*get)() const, bool y) const {
    return physics_joint ? to_script(y ? (as<J>()->*get)().y : (as<J>()->*get)().x, KRJointValue::length) : 0;
  }
  template <class J>
  bool read(bool (J::*get)() const) const {
    return physics_joint && (as<J>()->*get)();
  }
  // A force or torque a joint applied over the world's last step.
  template <class J>
  float read_applied(float (J::*get)(float) const) const {
    return physics_joint ? (as<J>()->*get)(world->inverse_dt) : 0;
  }
  template <class J, class R>
  void write(R (J::*set)(float), const char* field, float value, KRJointValue kind) {
    float converted;
    if (physics_joint && from_script(field, value, kind, &converted)) (as<J>()->*set)(converted);
  }
  template <class J>
  void write(void (J::*set)(bool), bool value) {
    if (physics_joint) (as<J>()->*set)(value);
  }
  template <class J>
  void write_vector(void (J::*set)(const b2Vec2&), const b2Vec2& (J::*get)() const, const char* field, float value,
                    bool y) {
    float converted;
    if (!physics_joint || !from_script(field, value, KRJointValue::length, &converted)) return;
    b2Vec2 vector = (as<J>()->*get)();
    (y ? vector.y : vector.x) = converted;
    (as<J>()->*set)(vector);
  }
  // One end of a joint's limits; refused when it would pass the other end.
  template <class J>
  void write_limit(const char* field, float value, KRJointValue kind, bool lower) {
    float converted;
    if (!physics_joint || !from_script(field, value, kind, &converted)) return;
    J* joint = as<J>();
    float low = lower ? converted : joint->GetLowerLimit();
    float high = lower ? joint->GetUpperLimit() : converted;
    if (!limits_ordered(field, low, high)) return;
    joint->SetLimits(low, high);
  }
  bool limits_ordered(const char* field, float lower, float upper) const;

 private:
  float anchor(bool of_b, bool y) const;
};
KR_DECLARE_CLASS(KRJoint);

// The engine object behind a Box2D joint, or null once it is gone.
inline KRJoint* krJointOf(b2Joint* joint) { return reinterpret_cast<KRJoint*>(joint->GetUserData().pointer); }

// Destroys the joint, and first every gear joint coupling it, releasing the
// world's references; world_index is the world's stack slot.
void krDestroyJoint(lua_State* L, int world_index, KRJoint* joint);
// Destroys every joint of the body, as krDestroyJoint does.
void krDestroyJointsOf(lua_State* L, int world_index, KRWorld* world, b2Body* body);
// Draws the joints whose second body is this one, in physics units.
void krDrawJointsOf(b2Body* body, float scale);

// --- the ten kinds ---

class KRRevoluteJoint : public KRJoint {
 public:
  KRRevoluteJoint() { class_name = "box2d.RevoluteJoint"; }
  using J = b2RevoluteJoint;
  float get_angle() const { return read(&J::GetJointAngle, KRJointValue::angle); }
  float get_speed() const { return read(&J::GetJointSpeed, KRJointValue::angle); }
  float get_reference_angle() const { return read(&J::GetReferenceAngle, KRJointValue::angle); }
  bool get_limit() const { return read(&J::IsLimitEnabled); }
  void set_limit(bool on) { write(&J::EnableLimit, on); }
  float get_lower_angle() const { return read(&J::GetLowerLimit, KRJointValue::angle); }
  void set_lower_angle(float v) { write_limit<J>("lower_angle", v, KRJointValue::angle, true); }
  float get_upper_angle() const { return read(&J::GetUpperLimit, KRJointValue::angle); }
  void set_upper_angle(float v) { write_limit<J>("upper_angle", v, KRJointValue::angle, false); }
  bool get_motor() const { return read(&J::IsMotorEnabled); }
  void set_motor(bool on) { write(&J::EnableMotor, on); }
  float get_motor_speed() const { return read(&J::GetMotorSpeed, KRJointValue::angle); }
  void set_motor_speed(float v) { write(&J::SetMotorSpeed, "motor_speed", v, KRJointValue::angle); }
  float get_max_motor_torque() const { return read(&J::GetMaxMotorTorque, KRJointValue::number); }
  void set_max_motor_torque(float v) {
    write(&J::SetMaxMotorTorque, "max_motor_torque", v, KRJointValue::non_negative);
  }
  float get_motor_torque() const { return read_applied(&J::GetMotorTorque); }
};
KR_DECLARE_CLASS(KRRevoluteJoint);

class KRPrismaticJoint : public KRJoint {
 public:
  KRPrismaticJoint() { class_name = "box2d.PrismaticJoint"; }
  using J = b2PrismaticJoint;
  float get_translation() const { return read(&J::GetJointTranslation, KRJointValue::length); }
  float get_speed() const { return read(&J::GetJointSpeed, KRJointValue::length); }
  bool get_limit() const { return read(&J::IsLimitEnabled); }
  void set_limit(bool on) { write(&J::EnableLimit, on); }
  float get_lower_translation() const { return read(&J::GetLowerLimit, KRJointValue::length); }
  void set_lower_translation(float v) { write_limit<J>("lower_translation", v, KRJointValue::length, true); }
  float get_upper_translation() const { return read(&J::GetUpperLimit, KRJointValue::length); }
  void set_upper_translation(float v) { write_limit<J>("upper_translation", v, KRJointValue::length, false); }
  bool get_motor() const { return read(&J::IsMotorEnabled); }
  void set_motor(bool on) { write(&J::EnableMotor, on); }
  float get_motor_speed() const { return read(&J::GetMotorSpeed, KRJointValue::length); }
  void set_motor_speed(float v) { write(&J::SetMotorSpeed, "motor_speed", v, KRJointValue::length); }
  float get_max_motor_force() const { return read(&J::GetMaxMotorForce, KRJointValue::number); }
  void set_max_motor_force(float v) {
    write(&J::SetMaxMotorForce, "max_motor_force", v, KRJointValue::non_negative);
  }
  float get_motor_force() const { return read_applied(&J::GetMotorForce); }
};
KR_DECLARE_CLASS(KRPrismaticJoint);

class KRDistanceJoint : public KRJoint {
 public:
  KRDistanceJoint() { class_name = "box2d.DistanceJoint"; }
  using J = b2DistanceJoint;
  float get_length() const { return read(&J::GetLength, KRJointValue::length); }
  void set_length(float v) { write(&J::SetLength, "length", v, KRJointValue::length); }
  float get_min_length() const { return read(&J::GetMinLength, KRJointValue::length); }
  void set_min_length(float v) { write(&J::SetMinLength, "min_length", v, KRJointValue::length); }
  float get_max_length() const { return read(&J::GetMaxLength, KRJointValue::length); }
  void set_max_length(float v) { write(&J::SetMaxLength, "max_length", v, KRJointValue::length); }
  float get_current_length() const { return read(&J::GetCurrentLength, KRJointValue::length); }
  float get_stiffness() const { return read(&J::GetStiffness, KRJointValue::number); }
  void set_stiffness(float v) { write(&J::SetStiffness, "stiffness", v, KRJointValue::non_negative); }
  float get_damping() const { return read(&J::GetDamping, KRJointValue::number); }
  void set_damping(float v) { write(&J::SetDamping, "damping", v, KRJointValue::non_negative); }
};
KR_DECLARE_CLASS(KRDistanceJoint);

class KRWeldJoint : public KRJoint {
 public:
  KRWeldJoint() { class_name = "box2d.WeldJoint"; }
  using J = b2WeldJoint;
  float get_reference_angle() const { return read(&J::GetReferenceAngle, KRJointValue::angle); }
  float get_stiffness() const { return read(&J::GetStiffness, KRJointValue::number); }
  void set_stiffness(float v) { write(&J::SetStiffness, "stiffness", v, KRJointValue::non_negative); }
  float get_damping() const { return read(&J::GetDamping, KRJointValue::number); }
  void set_damping(float v) { write(&J::SetDamping, "damping", v, KRJointValue::non_negative); }
};
KR_DECLARE_CLASS(KRWeldJoint);

class KRWheelJoint : public KRJoint {
 public:
  KRWheelJoint() { class_name = "box2d.WheelJoint"; }
  using J = b2WheelJoint;
  float get_translation() const { return read(&J::GetJointTranslation, KRJointValue::length); }
  float get_speed() const { return read(&J::GetJointLinearSpeed, KRJointValue::length); }
  float get_angle() const { return read(&J::GetJointAngle, KRJointValue::angle); }
  float get_angular_speed() const { return read(&J::GetJointAngularSpeed, KRJointValue::angle); }
  bool get_limit() const { return read(&J::IsLimitEnabled); }
  void set_limit(bool on) { write(&J::EnableLimit, on); }
  float get_lower_translation() const { return read(&J::GetLowerLimit, KRJointValue::length); }
  void set_lower_translation(float v) { write_limit<J>("lower_translation", v, KRJointValue::length, true); }
  float get_upper_translation() const { return read(&J::GetUpperLimit, KRJointValue::length); }
  void set_upper_translation(float v) { write_limit<J>("upper_translation", v, KRJointValue::length, false); }
  bool get_motor() const { return read(&J::IsMotorEnabled); }
  void set_motor(bool on) { write(&J::EnableMotor, on); }
  float get_motor_speed() const { return read(&J::GetMotorSpeed, KRJointValue::angle); }
  void set_motor_speed(float v) { write(&J::SetMotorSpeed, "motor_speed", v, KRJointValue::angle); }
  float get_max_motor_torque() const { return read(&J::GetMaxMotorTorque, KRJointValue::number); }
  void set_max_motor_torque(float v) {
    write(&J::SetMaxMotorTorque, "max_motor_torque", v, KRJointValue::non_negative);
  }
  float get_motor_torque() const { return read_applied(&J::GetMotorTorque); }
  float get_stiffness() const { return read(&J::GetStiffness, KRJointValue::number); }
  void set_stiffness(float v) { write(&J::SetStiffness, "stiffness", v, KRJointValue::non_negative); }
  float get_damping() const { return read(&J::GetDamping, KRJointValue::number); }
  void set_damping(float v) { write(&J::SetDamping, "damping", v, KRJointValue::non_negative); }
};
KR_DECLARE_CLASS(KRWheelJoint);

class KRMotorJoint : public KRJoint {
 public:
  KRMotorJoint() { class_name = "box2d.MotorJoint"; }
  using J = b2MotorJoint;
  float get_linear_offset_x() const { return read_vector(&J::GetLinearOffset, false); }
  void set_linear_offset_x(float v) {
    write_vector(&J::SetLinearOffset, &J::GetLinearOffset, "linear_offset_x", v, false);
  }
  float get_linear_offset_y() const { return read_vector(&J::GetLinearOffset, true); }
  void set_linear_offset_y(float v) {
    write_vector(&J::SetLinearOffset, &J::GetLinearOffset, "linear_offset_y", v, true);
  }
  float get_angular_offset() const { return read(&J::GetAngularOffset, KRJointValue::angle); }
  void set_angular_offset(float v) { write(&J::SetAngularOffset, "angular_offset", v, KRJointValue::angle); }
  float get_max_force() const { return read(&J::GetMaxForce, KRJointValue::number); }
  void set_max_force(float v) { write(&J::SetMaxForce, "max_force", v, KRJointValue::non_negative); }
  float get_max_torque() const { return read(&J::GetMaxTorque, KRJointValue::number); }
  void set_max_torque(float v) { write(&J::SetMaxTorque, "max_torque", v, KRJointValue::non_negative); }
  float get_correction_factor() const { return read(&J::GetCorrectionFactor, KRJointValue::number); }
  void set_correction_factor(float v);
};
KR_DECLARE_CLASS(KRMotorJoint);

class KRMouseJoint : public KRJoint {
 public:
  KRMouseJoint() { class_name = "box2d.MouseJoint"; }
  using J = b2MouseJoint;
  float get_target_x() const { return read_vector(&J::GetTarget, false); }
  void set_target_x(float v) { write_vector(&J::SetTarget, &J::GetTarget, "target_x", v, false); }
  float get_target_y() const { return read_vector(&J::GetTarget, true); }
  void set_target_y(float v) { write_vector(&J::SetTarget, &J::GetTarget, "target_y", v, true); }
  float get_max_force() const { return read(&J::GetMaxForce, KRJointValue::number); }
  void set_max_force(float v) { write(&J::SetMaxForce, "max_force", v, KRJointValue::non_negative); }
  float get_stiffness() const { return read(&J::GetStiffness, KRJointValue::number); }
  void set_stiffness(float v) { write(&J::SetStiffness, "stiffness", v, KRJointValue::non_negative); }
  float get_damping() const { return read(&J::GetDamping, KRJointValue::number); }
  void set_damping(float v) { write(&J::SetDamping, "damping", v, KRJointValue::non_negative); }
};
KR_DECLARE_CLASS(KRMouseJoint);

class KRPulleyJoint : public KRJoint {
 public:
  KRPulleyJoint() { class_name = "box2d.PulleyJoint"; }
  using J = b2PulleyJoint;
  float get_ratio() const { return read(&J::GetRatio, KRJointValue::number); }
  float get_length_a() const { return read(&J::GetCurrentLengthA, KRJointValue::length); }
  float get_length_b() const { return read(&J::GetCurrentLengthB, KRJointValue::length); }
  float get_ground_ax() const { return read_vector(&J::GetGroundAnchorA, false); }
  float get_ground_ay() const { return read_vector(&J::GetGroundAnchorA, true); }
  float get_ground_bx() const { return read_vector(&J::GetGroundAnchorB, false); }
  float get_ground_by() const { return read_vector(&J::GetGroundAnchorB, true); }
};
KR_DECLARE_CLASS(KRPulleyJoint);

class KRGearJoint : public KRJoint {
 public:
  KRGearJoint() { class_name = "box2d.GearJoint"; }
  using J = b2GearJoint;
  float get_ratio() const { return read(&J::GetRatio, KRJointValue::number); }
  void set_ratio(float v) { write(&J::SetRatio, "ratio", v, KRJointValue::number); }
  KRRef<KRJoint> joint1{"joint1"};
  KRRef<KRJoint> joint2{"joint2"};
};
KR_DECLARE_CLASS(KRGearJoint);

class KRFrictionJoint : public KRJoint {
 public:
  KRFrictionJoint() { class_name = "box2d.FrictionJoint"; }
  using J = b2FrictionJoint;
  float get_max_force() const { return read(&J::GetMaxForce, KRJointValue::number); }
  void set_max_force(float v) { write(&J::SetMaxForce, "max_force", v, KRJointValue::non_negative); }
  float get_max_torque() const { return read(&J::GetMaxTorque, KRJointValue::number); }
  void set_max_torque(float v) { write(&J::SetMaxTorque, "max_torque", v, KRJointValue::non_negative); }
};
KR_DECLARE_CLASS(KRFrictionJoint);

// --- world methods that create joints (physics/krjointdefs.cpp) ---
int krWorldRevoluteJoint(lua_State* L);
int krWorldPrismaticJoint(lua_State* L);
int krWorldDistanceJoint(lua_State* L);
int krWorldWeldJoint(lua_State* L);
int krWorldWheelJoint(lua_State* L);
int krWorldMotorJoint(lua_State* L);
int krWorldMouseJoint(lua_State* L);
int krWorldPulleyJoint(lua_State* L);
int krWorldGearJoint(lua_State* L);
int krWorldFrictionJoint(lua_State* L);
