/*
 * Defines the GL state set-up call, which does nothing here.
 */
#include "render/kropengl.h"

void krInitGLState() {}
