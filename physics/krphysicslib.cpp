// The script classes and kr functions of physics, one line each, in the
// order set-up adds them (binding/krlibrary.h).
#include "physics/krphysicslib.h"

#define KR_PHYSICS_CLASSES(X) \
  X(KRBody)                   \
  X(KRContact)                \
  X(KRFixture)                \
  X(KRJoint)                  \
  X(KRDistanceJoint)          \
  X(KRFrictionJoint)          \
  X(KRGearJoint)              \
  X(KRMotorJoint)             \
  X(KRMouseJoint)             \
  X(KRPrismaticJoint)         \
  X(KRPulleyJoint)            \
  X(KRRevoluteJoint)          \
  X(KRWeldJoint)              \
  X(KRWheelJoint)             \
  X(KRWorld)

#define KR_PHYSICS_FUNCTIONS(X)

void krOpenPhysics(KRRegistry* registry) { KR_REGISTER(registry, KR_PHYSICS_CLASSES, KR_PHYSICS_FUNCTIONS); }
