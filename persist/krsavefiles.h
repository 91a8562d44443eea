// The game's own files in the player's save directory (~/.<short name>/),
// beside the saved state: written whole through krReplaceFile, named by
// plain file names only.
#pragma once

#include <string>
#include <vector>

// Why name cannot name a save file, or null when it can: a plain file name
// is not empty, holds no '/' and no control character, does not start with
// '.', is not a temporary of krReplaceFile and is not the saved state's file
// or one of its set-aside copies ("krstate", "krstate.damaged").
const char* krSaveFileNameProblem(const char* name);
// "<save directory>/<name>" for a name that has no problem; empty when there
// is no save directory (krAppDataDir has logged why).
std::string krSaveFilePath(const char* name);
// The names of the save files, sorted; none without a save directory.
std::vector<std::string> krListSaveFiles();
