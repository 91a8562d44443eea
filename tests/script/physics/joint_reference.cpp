// The joint set-ups of test_joints.lua built on Box2D directly: for each,
// one line "name value ..." with the state after 120 steps of 1/60 s, in
// physics units and radians. The script test builds the same set-ups
// through the engine and compares.
#include <box2d/box2d.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The body starts without fixtures, so it has no shape to collide with until add gives it one. The
// world owns it, and the pointer is valid while the world lives.
b2Body* body(b2World* world, b2BodyType type, float x, float y) {
  b2BodyDef def;
  def.type = type;
  def.position.Set(x, y);
  return world->CreateBody(&def);
}

// The engine's fixture defaults: density 1, friction 0.2.
void add(b2Body* body, const b2Shape& shape) {
  b2FixtureDef def;
  def.shape = &shape;
  def.density = 1;
  def.friction = 0.2f;
  body->CreateFixture(&def);
}

// hw and hh are half extents: 0.5 and 0.25 make a 1 by 0.5 box, of mass 0.5 at density 1. The
// corners run counter-clockwise.
b2Body* box(b2World* world, b2BodyType type, float x, float y, float hw, float hh) {
  b2Body* b = body(world, type, x, y);
  const b2Vec2 v[] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  b2PolygonShape shape;
  shape.Set(v, 4);
  add(b, shape);
  return b;
}

b2Body* ball(b2World* world, float x, float y, float r) {
  b2Body* b = body(world, b2_dynamicBody, x, y);
  b2CircleShape shape;
  shape.m_radius = r;
  add(b, shape);
  return b;
}

// A static body without fixtures: it anchors joints at the origin but nothing can land on it.
b2Body* ground(b2World* world) { return body(world, b2_staticBody, 0, 0); }

using Values = std::vector<float>;
// Appends rather than assigns, so a case can chain two bodies and then its joint values. The order
// of the calls is the order of the printed columns.
void state(Values* out, b2Body* b) {
  out->insert(out->end(), {b->GetPosition().x, b->GetPosition().y, b->GetAngle()});
}

struct Case {
  const char* name;
  // Fills the world and returns a reader to be called after stepping. The readers capture pointers
  // to bodies and joints by value, so they must run before the world is destroyed.
  std::function<std::function<Values()>(b2World*)> build;
};

const float kDeg = b2_pi / 180;

const Case kCases[] = {
    {"revolute",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = box(w, b2_dynamicBody, 2, 0, 0.5f, 0.25f);
       b2RevoluteJointDef def;
       // The hinge is 2 units from the box's centre, so the box swings down as a pendulum. The
       // joint angle counts from this starting pose.
       def.Initialize(g, b, b2Vec2(0, 0));
       auto* j = static_cast<b2RevoluteJoint*>(w->CreateJoint(&def));
       return [=] {
         Values v;
         state(&v, b);
         v.insert(v.end(), {j->GetJointAngle(), j->GetJointSpeed()});
         return v;
       };
     }},
    {"revolute_limit_motor",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = box(w, b2_dynamicBody, 1, 0.5f, 0.5f, 0.25f);
       b2RevoluteJointDef def;
       // The hinge sits in the middle of the box's left edge. Gravity's torque is at most 0.5 * 10
       // * 0.5 = 2.5, well below the motor's 50, so the box turns up at 90 degrees a second and
       // meets the 60 degree limit after about two thirds of a second.
       def.Initialize(g, b, b2Vec2(0.5f, 0.5f));
       def.enableLimit = true;
       def.lowerAngle = -30 * kDeg;
       def.upperAngle = 60 * kDeg;
       def.enableMotor = true;
       def.motorSpeed = 90 * kDeg;
       def.maxMotorTorque = 50;
       auto* j = static_cast<b2RevoluteJoint*>(w->CreateJoint(&def));
       return [=] {
         Values v;
         state(&v, b);
         v.insert(v.end(), {j->GetJointAngle(), j->GetJointSpeed()});
         return v;
       };
     }},
    {"prismatic",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = box(w, b2_dynamicBody, 0, 1, 0.25f, 0.25f);
       b2PrismaticJointDef def;
       b2Vec2 axis(1, 1);
       axis.Normalize();
       // The box slides along the diagonal through its starting point, where translation is 0. At
       // speed 1 the motor needs the full two seconds to reach the upper limit of 2.
       def.Initialize(g, b, b2Vec2(0, 1), axis);
       def.enableLimit = true;
       def.lowerTranslation = -1;
       def.upperTranslation = 2;
       def.enableMotor = true;
       def.motorSpeed = 1;
       def.maxMotorForce = 100;
       auto* j = static_cast<b2PrismaticJoint*>(w->CreateJoint(&def));
       return [=] {
         Values v;
         state(&v, b);
         v.insert(v.end(), {j->GetJointTranslation(), j->GetJointSpeed()});
         return v;
       };
     }},
    {"distance_rope",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = ball(w, 2, 0, 0.2f);
       b->SetLinearVelocity(b2Vec2(0, 3));
       b2DistanceJointDef def;
       def.Initialize(g, b, b2Vec2(0, 0), b2Vec2(2, 0));
       // Set after Initialize, which derives the length from the anchors. Between 0 and 3 the
       // joint leaves the ball free, so it flies for about a second before the rope pulls tight.
       def.minLength = 0;
       def.maxLength = 3;
       auto* j = static_cast<b2DistanceJoint*>(w->CreateJoint(&def));
       return [=] {
         Values v;
         state(&v, b);
         v.push_back(j->GetCurrentLength());
         return v;
       };
     }},
    {"distance_spring",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = ball(w, 0, -1, 0.2f);
       b2DistanceJointDef def;
       def.Initialize(g, b, b2Vec2(0, 0), b2Vec2(0, -1));
       // The ball starts 1 unit from the anchor and the joint asks for 1.5, so it is pushed
       // outwards from the first step. Equal limits leave no free range.
       def.length = 1.5f;
       def.minLength = 1.5f;
       def.maxLength = 1.5f;
       // Turns 2 Hz and a damping ratio of 0.3 into coefficients using the bodies' masses; the
       // static ground counts as 0, so the ball's mass alone decides. The ball must have its
       // fixture by now.
       b2LinearStiffness(def.stiffness, def.damping, 2, 0.3f, g, b);
       auto* j = static_cast<b2DistanceJoint*>(w->CreateJoint(&def));
       return [=] {
         Values v;
         state(&v, b);
         v.push_back(j->GetCurrentLength());
         return v;
       };
     }},
    {"weld",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = box(w, b2_dynamicBody, 1, 0, 0.5f, 0.1f);
       b2WeldJointDef def;
       // Holds the box by the middle of its left edge, so its weight bends it down against the
       // angular spring.
       def.Initialize(g, b, b2Vec2(0.5f, 0));
       b2AngularStiffness(def.stiffness, def.damping, 3, 0.5f, g, b);
       w->CreateJoint(&def);
       return [=] {
         Values v;
         state(&v, b);
         return v;
       };
     }},
    {"wheel",
     [](b2World* w) {
       // The floor's top is at -0.9 and the wheel's lowest point at 0, so the vehicle drops before
       // the wheel can drive it.
       b2Body* g = box(w, b2_staticBody, 0, -1, 3, 0.1f);
       b2Body* chassis = box(w, b2_dynamicBody, 0, 0.5f, 0.6f, 0.15f);
       b2Body* wheel = ball(w, 0.4f, 0.2f, 0.2f);
       b2WheelJointDef def;
       def.Initialize(chassis, wheel, wheel->GetPosition(), b2Vec2(0, 1));
       def.enableMotor = true;
       // Negative is clockwise, which rolls the vehicle towards positive x.
       def.motorSpeed = -360 * kDeg;
       def.maxMotorTorque = 5;
       b2LinearStiffness(def.stiffness, def.damping, 4, 0.7f, chassis, wheel);
       auto* j = static_cast<b2WheelJoint*>(w->CreateJoint(&def));
       (void)g;
       return [=] {
         Values v;
         state(&v, chassis);
         state(&v, wheel);
         v.insert(v.end(), {j->GetJointTranslation(), j->GetJointAngularSpeed()});
         return v;
       };
     }},
    {"motor",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = box(w, b2_dynamicBody, 0, 0, 0.25f, 0.25f);
       b2MotorJointDef def;
       def.Initialize(g, b);
       // The offsets replace those Initialize took from the current poses, so they must follow it.
       // They are the pose, relative to the ground, that the motor drives the box towards.
       def.linearOffset.Set(1, 2);
       def.angularOffset = 30 * kDeg;
       def.maxForce = 100;
       def.maxTorque = 50;
       def.correctionFactor = 0.3f;
       w->CreateJoint(&def);
       return [=] {
         Values v;
         state(&v, b);
         return v;
       };
     }},
    {"mouse",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* b = box(w, b2_dynamicBody, 0, 0, 0.25f, 0.25f);
       b2MouseJointDef def;
       def.bodyA = g;
       def.bodyB = b;
       def.target.Set(0.1f, 0.1f);  // the point of the body held
       def.maxForce = 1000 * b->GetMass();
       b2LinearStiffness(def.stiffness, def.damping, 5, 0.7f, g, b);
       auto* j = static_cast<b2MouseJoint*>(w->CreateJoint(&def));
       // The joint was created holding the point (0.1, 0.1); moving the target afterwards drags
       // that point towards (3, 1). The grip is off centre, so the pull also turns the box.
       j->SetTarget(b2Vec2(3, 1));
       return [=] {
         Values v;
         state(&v, b);
         return v;
       };
     }},
    {"pulley",
     [](b2World* w) {
       b2Body* a = box(w, b2_dynamicBody, -1, 0, 0.2f, 0.2f);
       b2Body* b = box(w, b2_dynamicBody, 1, 0, 0.3f, 0.3f);
       b2PulleyJointDef def;
       // The joint holds length A + 1.5 * length B at its starting value, 3 + 1.5 * 3 = 7.5. b
       // weighs 3.6 against 1.5 * 1.6 = 2.4 for a, so b sinks and a rises.
       def.Initialize(a, b, b2Vec2(-1, 3), b2Vec2(1, 3), a->GetPosition(), b->GetPosition(), 1.5f);
       auto* j = static_cast<b2PulleyJoint*>(w->CreateJoint(&def));
       return [=] {
         Values v;
         state(&v, a);
         state(&v, b);
         v.insert(v.end(), {j->GetCurrentLengthA(), j->GetCurrentLengthB()});
         return v;
       };
     }},
    {"gear",
     [](b2World* w) {
       b2Body* g = ground(w);
       b2Body* a = ball(w, 0, 0, 0.3f);
       b2Body* b = ball(w, 1, 0, 0.3f);
       a->SetAngularVelocity(2);
       b2RevoluteJointDef ra;
       ra.Initialize(g, a, a->GetPosition());
       b2Joint* ja = w->CreateJoint(&ra);
       b2RevoluteJointDef rb;
       rb.Initialize(g, b, b->GetPosition());
       b2Joint* jb = w->CreateJoint(&rb);
       b2GearJointDef def;
       def.bodyA = a;
       def.bodyB = b;
       def.joint1 = ja;
       def.joint2 = jb;
       // Keeps angle a + 2 * angle b constant, so b turns backwards at half a's speed. With equal
       // inertias the initial 2 rad/s settles at about 1.6 for a and -0.8 for b.
       def.ratio = 2;
       w->CreateJoint(&def);
       return [=] {
         Values v;
         v.insert(v.end(), {a->GetAngle(), b->GetAngle(), a->GetAngularVelocity(), b->GetAngularVelocity()});
         return v;
       };
     }},
    {"friction",
     [](b2World* w) {
       w->SetGravity(b2Vec2(0, 0));
       b2Body* g = ground(w);
       b2Body* b = box(w, b2_dynamicBody, 0, 0, 0.25f, 0.25f);
       b->SetLinearVelocity(b2Vec2(2, 1));
       b->SetAngularVelocity(3);
       b2FrictionJointDef def;
       def.Initialize(g, b, b->GetPosition());
       // With mass 0.25 this slows the box by 2 units/s each second, so its speed of about 2.24 is
       // gone after 1.12 s. The torque stops the spin after about 0.63 s, so the final velocities
       // should be near zero.
       def.maxForce = 0.5f;
       def.maxTorque = 0.05f;
       w->CreateJoint(&def);
       return [=] {
         Values v;
         state(&v, b);
         v.insert(v.end(), {b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity()});
         return v;
       };
     }},
};

}  // namespace

int main() {
  for (const Case& c : kCases) {
    // A new world for each case keeps bodies, and the friction case's changed gravity, out of the
    // next one.
    b2World world(b2Vec2(0, -10));
    auto read = c.build(&world);
    // The solver is iterative, so the 8 velocity and 3 position iterations affect the results as
    // the step length does; a comparison needs the same numbers.
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60, 8, 3);
    std::printf("%s", c.name);
    // Nine significant digits are enough to read back the exact float.
    for (float value : read()) std::printf(" %.9g", value);
    std::printf("\n");
  }
  return 0;
}
