// Which files of a game directory are the game's: hidden files and the
// temporary and backup files of editors are not, so karvel-push never pushes
// them and karvel --pack never packs them.
#pragma once

#include <string>

// Hidden files and the temporary and backup files of editors (vim, Emacs,
// gedit, JetBrains and others).
bool krIgnoredGameFile(const std::string& name);
