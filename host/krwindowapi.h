// The kr functions that reach the window: key polling and the title.
#pragma once

// The title a new window opens with, as kr.SetWindowTitle last set it.
const char* krWindowTitle();
