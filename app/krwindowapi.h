// The kr functions that reach the window and its frame loop: key polling,
// the title and the frame rate.
#pragma once

// The title a new window opens with, as kr.SetWindowTitle last set it.
const char* krWindowTitle();
// Shows the title in the window if it does not already (the window opens
// with it; a reset leaves the next game's to the next frame).
void krShowWindowTitle();
