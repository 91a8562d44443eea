// The window's input as the game receives it: every input callback of the
// window becomes one runtime entry here and nowhere else, so what the game
// is told passes through one place. The host's own shortcuts (Ctrl+Esc,
// Ctrl+F) are taken here too.
#pragma once

struct GLFWwindow;

void krInstallWindowInput(GLFWwindow* window);
// Whether the window has changed size since the last call.
bool krTakeWindowResized();
