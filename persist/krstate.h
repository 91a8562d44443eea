// The saved game state file.
#pragma once

void krSaveState();
