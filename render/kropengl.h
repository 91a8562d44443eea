// The graphics device layer: every OpenGL call goes through here.
#pragma once

void krInitGLState();
