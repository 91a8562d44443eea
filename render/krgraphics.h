// Screen, design size, world viewport and the per-frame drawing state.
#pragma once

void krResizeScreen(int width, int height);
void krGetDesignScreenSize(float* width, float* height);
void krAdjustViewportAspectRatio();
void krInitGraphics();
float krGetViewPortX(float window_x);
float krGetViewPortY(float window_y);
float krGetViewPortLeftEdge();
float krGetViewPortRightEdge();
float krGetViewPortBottomEdge();
float krGetViewPortTopEdge();
