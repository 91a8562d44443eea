// kr.SaveScreenshot: frames written as PNG files to the save directory.
#pragma once

// Writes the frame just drawn to every file asked for since the last frame;
// the end of each frame calls it.
void krTakeScreenshots();
