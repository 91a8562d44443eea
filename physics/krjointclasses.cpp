// The class records of the ten kinds of joint: one line per field, in the
// order the reference lists them.
#include "base/krutil.h"
#include "physics/krjoint.h"

// Box2D asserts that the factor lies from 0 to 1, a two-sided range that no KRJointValue kind
// expresses, so the setter tests it before handing over to write(). An infinite value is caught
// here by v > 1, while 0 and 1 themselves are accepted.
void KRMotorJoint::set_correction_factor(float v) {
  if (v < 0 || v > 1) {
    krLog("WARNING: box2d.MotorJoint field 'correction_factor' needs a number from 0 to 1; %g ignored", v);
    return;
  }
  // A NaN fails both comparisons above and gets this far; from_script then refuses it as not
  // finite, with its own warning.
  write(&J::SetCorrectionFactor, "correction_factor", v, KRJointValue::number);
}

// Angles and speeds are in degrees here, but the torques cross unconverted. Each limit is checked
// against the other end as it stands, so order matters when moving both: from 0..10 to 20..30, set
// upper_angle first, since a lower_angle of 20 would be refused against 10.
KR_CLASS(KRRevoluteJoint, "box2d.RevoluteJoint", "box2d.Joint",
         KR_PROPERTY_RO(angle, get_angle),
         KR_PROPERTY_RO(speed, get_speed),
         KR_PROPERTY_RO(reference_angle, get_reference_angle),
         KR_PROPERTY(limit, get_limit, set_limit),
         KR_PROPERTY(lower_angle, get_lower_angle, set_lower_angle),
         KR_PROPERTY(upper_angle, get_upper_angle, set_upper_angle),
         KR_PROPERTY(motor, get_motor, set_motor),
         KR_PROPERTY(motor_speed, get_motor_speed, set_motor_speed),
         KR_PROPERTY(max_motor_torque, get_max_motor_torque, set_max_motor_torque),
         KR_PROPERTY_RO(motor_torque, get_motor_torque));

// Speed and motor_speed are converted as lengths, so scripts see world units per second, whereas
// max_motor_force and motor_force stay in physics units.
KR_CLASS(KRPrismaticJoint, "box2d.PrismaticJoint", "box2d.Joint",
         KR_PROPERTY_RO(translation, get_translation),
         KR_PROPERTY_RO(speed, get_speed),
         KR_PROPERTY(limit, get_limit, set_limit),
         KR_PROPERTY(lower_translation, get_lower_translation, set_lower_translation),
         KR_PROPERTY(upper_translation, get_upper_translation, set_upper_translation),
         KR_PROPERTY(motor, get_motor, set_motor),
         KR_PROPERTY(motor_speed, get_motor_speed, set_motor_speed),
         KR_PROPERTY(max_motor_force, get_max_motor_force, set_max_motor_force),
         KR_PROPERTY_RO(motor_force, get_motor_force));

// The three length setters go straight to Box2D, which may clamp the value and returns what it
// kept. write() drops that result, so a script has to read the field back to learn the length in
// force.
KR_CLASS(KRDistanceJoint, "box2d.DistanceJoint", "box2d.Joint",
         KR_PROPERTY(length, get_length, set_length),
         KR_PROPERTY(min_length, get_min_length, set_min_length),
         KR_PROPERTY(max_length, get_max_length, set_max_length),
         KR_PROPERTY_RO(current_length, get_current_length),
         KR_PROPERTY(stiffness, get_stiffness, set_stiffness),
         KR_PROPERTY(damping, get_damping, set_damping));

// A stiffness of 0 makes the weld rigid in rotation; a positive one lets it bend like a spring.
KR_CLASS(KRWeldJoint, "box2d.WeldJoint", "box2d.Joint",
         KR_PROPERTY_RO(reference_angle, get_reference_angle),
         KR_PROPERTY(stiffness, get_stiffness, set_stiffness),
         KR_PROPERTY(damping, get_damping, set_damping));

// Two kinds of motion meet here: translation, speed and the limits are lengths along the axis,
// while angle, angular_speed and motor_speed are degrees of the wheel's turning.
KR_CLASS(KRWheelJoint, "box2d.WheelJoint", "box2d.Joint",
         KR_PROPERTY_RO(translation, get_translation),
         KR_PROPERTY_RO(speed, get_speed),
         KR_PROPERTY_RO(angle, get_angle),
         KR_PROPERTY_RO(angular_speed, get_angular_speed),
         KR_PROPERTY(limit, get_limit, set_limit),
         KR_PROPERTY(lower_translation, get_lower_translation, set_lower_translation),
         KR_PROPERTY(upper_translation, get_upper_translation, set_upper_translation),
         KR_PROPERTY(motor, get_motor, set_motor),
         KR_PROPERTY(motor_speed, get_motor_speed, set_motor_speed),
         KR_PROPERTY(max_motor_torque, get_max_motor_torque, set_max_motor_torque),
         KR_PROPERTY_RO(motor_torque, get_motor_torque),
         KR_PROPERTY(stiffness, get_stiffness, set_stiffness),
         KR_PROPERTY(damping, get_damping, set_damping));

// The two linear offsets are halves of one Box2D vector: each setter reads the vector, replaces
// its own component and writes both back.
KR_CLASS(KRMotorJoint, "box2d.MotorJoint", "box2d.Joint",
         KR_PROPERTY(linear_offset_x, get_linear_offset_x, set_linear_offset_x),
         KR_PROPERTY(linear_offset_y, get_linear_offset_y, set_linear_offset_y),
         KR_PROPERTY(angular_offset, get_angular_offset, set_angular_offset),
         KR_PROPERTY(max_force, get_max_force, set_max_force),
         KR_PROPERTY(max_torque, get_max_torque, set_max_torque),
         KR_PROPERTY(correction_factor, get_correction_factor, set_correction_factor));

// Setting target_x and then target_y moves the target twice, so a world step run between the two
// would pull towards the new x and the old y.
KR_CLASS(KRMouseJoint, "box2d.MouseJoint", "box2d.Joint",
         KR_PROPERTY(target_x, get_target_x, set_target_x),
         KR_PROPERTY(target_y, get_target_y, set_target_y),
         KR_PROPERTY(max_force, get_max_force, set_max_force),
         KR_PROPERTY(stiffness, get_stiffness, set_stiffness),
         KR_PROPERTY(damping, get_damping, set_damping));

// Box2D fixes a pulley's ratio and ground anchors at creation, so a different layout needs a new
// joint.
KR_CLASS(KRPulleyJoint, "box2d.PulleyJoint", "box2d.Joint",
         KR_PROPERTY_RO(ratio, get_ratio),
         KR_PROPERTY_RO(length_a, get_length_a),
         KR_PROPERTY_RO(length_b, get_length_b),
         KR_PROPERTY_RO(ground_ax, get_ground_ax),
         KR_PROPERTY_RO(ground_ay, get_ground_ay),
         KR_PROPERTY_RO(ground_bx, get_ground_bx),
         KR_PROPERTY_RO(ground_by, get_ground_by));

// The ratio is checked only for being finite, so a negative one is accepted and reverses the
// coupling. The coupled joints are references set by krWorldGearJoint, not values read from Box2D.
KR_CLASS(KRGearJoint, "box2d.GearJoint", "box2d.Joint",
         KR_PROPERTY(ratio, get_ratio, set_ratio),
         KR_FIELD_RO(joint1),
         KR_FIELD_RO(joint2));

// Both maxima are in physics units and refuse negative values; at 0 the joint applies no friction
// of that sort.
KR_CLASS(KRFrictionJoint, "box2d.FrictionJoint", "box2d.Joint",
         KR_PROPERTY(max_force, get_max_force, set_max_force),
         KR_PROPERTY(max_torque, get_max_torque, set_max_torque));
