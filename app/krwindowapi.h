// The kr functions that reach the window and its frame loop: key polling,
// the title and the frame rate.
#pragma once

// The title a new window opens with, as kr.SetWindowTitle last set it.
const char* krWindowTitle();
