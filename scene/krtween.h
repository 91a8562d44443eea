// Easing curves, and the tween record that moves one float field of an
// object over time.
#pragma once

using KREaseFunc = float (*)(float t);

float krEase_linear(float t);
float krEase_in(float t);
float krEase_out(float t);
float krEase_inout(float t);
float krEase_backin(float t);
float krEase_backout(float t);
float krEase_elastic(float t);
float krEase_bounce(float t);
float krEase_accel(float t);
float krEase_decel(float t);
float krEase_zoomin(float t);
float krEase_zoomout(float t);
float krEase_revolve(float t);

// The curve scripts select by name ("linear", "in", ...), or null.
KREaseFunc krEaseByName(const char* name);
