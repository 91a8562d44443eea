// The graphics device layer: every OpenGL call of the engine goes through
// here. Switches, modes and the three object bindings are shadowed in a cache,
// so a request for the state already in effect costs no GL call. Every call
// is followed by a glGetError check that logs and carries on.
#pragma once

#include <cstdint>

#include "gfx/krtypes.h"

// Puts OpenGL and the cache into the known start state. Needs a current
// context; call again after the context has been replaced.
void krInitGLState();

// --- cached switches ---
void krEnableTexturing();
void krDisableTexturing();
bool krTexturingOn();
void krEnableTextureCoordArrays();
void krDisableTextureCoordArrays();
void krEnableDepthTest();
void krDisableDepthTest();
void krEnableDepthMask();
void krDisableDepthMask();
void krEnableDither();
void krDisableDither();
void krEnableAlphaTest();
void krDisableAlphaTest();
void krEnableStencilTest();
void krDisableStencilTest();
void krEnableVertexArrays();
void krDisableVertexArrays();
void krEnableIndexArrays();
void krDisableIndexArrays();
void krEnableColorArrays();
void krDisableColorArrays();
void krEnableNormalArrays();
void krDisableNormalArrays();
void krEnableFog();
void krDisableFog();
void krEnableLighting();
void krDisableLighting();

// --- cached modes and bindings ---
void krTextureMode(KRTextureMode mode);
void krBlendMode(KRBlendMode mode);
void krBindTexture(unsigned texture);
// 0 returns the pointer operations to client memory.
void krBindVertBuffer(unsigned buffer);
// 0 is the window.
void krBindFramebuffer(unsigned framebuffer);
// The framebuffer the cache holds as bound.
unsigned krBoundFramebuffer();

// --- textures ---
void krTextureMagFilter(KRTextureFilter filter);
void krTextureMinFilter(KRTextureFilter filter);
// Filtering at the texture's border samples the border itself, not the far side.
void krTextureClampToEdge();
// A new texture without mipmaps, left bound.
unsigned krGenTexture();
void krDeleteTexture(unsigned texture);
// 32-bit 0xAARRGGBB pixels into the bound texture; null allocates only.
void krTexImage(int width, int height, const void* pixels);
// Replaces a rectangle of the bound texture with 0xAARRGGBB pixels, rows
// from the bottom, from column x and row y.
void krTexSubImage(int x, int y, int width, int height, const void* pixels);
// The largest width or height a texture may have.
int krMaxTextureSize();

// --- depth, fog, clearing, colour ---
void krDepthFunc(KRDepthFunc func);
void krFogColor(float r, float g, float b);
void krFogStart(float distance);
void krFogEnd(float distance);
void krFogMode(KRFogMode mode);
void krClearColor(float r, float g, float b, float a);
void krClear(bool color, bool depth);
// Whether krInitGLState has run: before the first frame there is no context
// to make textures in.
bool krGLReady();
// Clears the bound framebuffer's depth buffer when depth testing is next
// switched on there rather than now. Depth is written only while it is
// tested, so a frame that never tests depth (most 2D frames) skips the
// clear; on software drivers that is a fill of the whole window.
void krClearDepthBeforeTest();
void krColor(float r, float g, float b, float a);

// --- lights and materials (index counted from GL_LIGHT0) ---
void krEnableLight(int index);
void krDisableLight(int index);
void krLightAmbient(int index, float r, float g, float b);
void krLightDiffuse(int index, float r, float g, float b);
void krLightSpecular(int index, float r, float g, float b);
void krLightPosition(int index, float x, float y, float z, float w);
void krLightAttenuation(int index, float quadratic, float linear, float constant);
void krMaterialShininess(float shininess);
void krMaterialAmbient(float r, float g, float b);
void krMaterialSpecular(float r, float g, float b);
void krMaterialEmission(float r, float g, float b);
void krMaterialDiffuse(float r, float g, float b, float a);
void krCullFace(KRCullMode mode);

// --- matrices and viewport ---
// The modelview stack is kept here and loaded into OpenGL only for the
// draws that need it; the projection and texture stacks are OpenGL's.
void krMatrixMode(KRMatrixMode mode);
void krPushMatrix();
void krPopMatrix();
void krLoadIdentity();
// 16 floats, column-major.
void krMultMatrix(const float* matrix);
void krOrtho(float left, float right, float bottom, float top, float near, float far);
void krFrustum(float left, float right, float bottom, float top, float near, float far);
void krTranslate(float x, float y, float z);
void krScale(float x, float y, float z);
void krRotate(float degrees, float x, float y, float z);
void krViewport(int x, int y, int width, int height);
// The modelview matrix in effect (16 floats, column-major) and the depth of
// its stack, 1 when nothing is pushed.
void krGetModelview(float* matrix);
int krModelviewDepth();
// The view of the current viewport, mapped into the space of the current
// modelview matrix: a box holding every point that can be drawn on, with a
// pixel to spare. False when that is no plain 2-D mapping: a projection
// that is not orthographic, depth mixed into x or y, no inverse.
bool krViewInModelSpace(float* x1, float* y1, float* x2, float* y2);
// Whether the modelview stack has room for a push, and a matrix above its
// last to pop.
bool krModelviewCanPush();
bool krModelviewCanPop();

// --- vertex buffers and arrays ---
unsigned krGenVertBuffer();
void krDeleteVertBuffer(unsigned buffer);
void krStaticVertBufferData(int size, const void* data);
// With a vertex buffer bound, pointer is a byte offset into it.
void krVertexPointer(int components, KRVertDataType type, int stride, const void* pointer);
void krColorPointer(int components, KRVertDataType type, int stride, const void* pointer);
void krTexCoordPointer(int components, KRVertDataType type, int stride, const void* pointer);
void krNormalPointer(KRVertDataType type, int stride, const void* pointer);
void krDrawArrays(KRDrawMode mode, int first, int count);
void krDrawElements(KRDrawMode mode, int count, const uint16_t* indices);

// --- the batch ---
// Consecutive 2D triangle fans drawn in the same state are collected and
// drawn as one call before anything that would change how they draw; the
// result is the same as drawing each at once. Off when the environment sets
// KARVEL_BATCH=0 (or the build sets KARVEL_BATCH_DEFAULT=0).
void krSetBatching(bool on);
bool krBatching();
// Takes a fan of n x, y points under the current modelview matrix, colour
// and state into the batch, with n s, t texture coordinates or none; false
// when the state cannot be batched and the caller must draw it itself.
bool krBatchFan(const float* points, int n, const int16_t* tex_coords);
// Draws what the batch holds now: the profiler counts a frame's drawing
// before its overlay joins the batch.
void krFlushBatch();
// RGBA bytes of the framebuffer's rectangle, everything drawn so far included.
void krReadPixels(int x, int y, int width, int height, unsigned char* rgba);

// --- framebuffers ---
// Framebuffer 0 is the screen. On a window without a depth buffer a frame
// moves to an offscreen framebuffer with one at its first depth test;
// krPresentScreen then copies it to the window, and the next frame starts
// on the window again. The screen's size in pixels must be given before each
// frame.
void krSetScreenFramebufferSize(int width, int height);
// Draws what the batch holds and puts the frame in the window; the end of a
// frame calls it.
void krPresentScreen();
// Deletes the offscreen framebuffer, if the screen has one, in the current
// context; the next depth test makes a new one.
void krReleaseScreen();
// Whether the context has the framebuffer-object extension at all.
bool krFramebuffersAvailable();
unsigned krGenFramebuffer();
void krDeleteFramebuffer(unsigned framebuffer);
// Attaches the texture as colour buffer of the bound framebuffer.
void krFramebufferTexture(unsigned texture);
bool krFramebufferComplete();

// --- observing the calls ---
// Every GL call the layer issues, glGetError included, is counted and handed
// to the trace hook as its source text, e.g. "glEnable(GL_TEXTURE_2D)".
using KRGLTrace = void (*)(const char* call);
void krSetGLTrace(KRGLTrace trace);
unsigned long krGLCallCount();

// What the layer drew since the program started: draw calls issued, batched
// or not; quads drawn through the batch; bindings that changed the bound
// texture. The profiler reads them per frame.
struct KRDrawCounts {
  unsigned long draw_calls = 0, quads = 0, texture_switches = 0;
};
const KRDrawCounts& krDrawCounts();
// The OpenGL objects the layer made and has not deleted, by kind: what a
// reset or a mode switch must leave as it found.
struct KRGLObjectCounts {
  long textures = 0, buffers = 0, framebuffers = 0, renderbuffers = 0, programs = 0;
};
const KRGLObjectCounts& krGLObjectCounts();
