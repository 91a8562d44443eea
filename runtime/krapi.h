// karvel --api: what the engine registers, described as JSON.
#pragma once

// Sets up a script state as for a game, without a window, a game directory
// or the audio device, and prints to standard output every kr function, every
// class with its fields and methods, what each library module adds, the event
// names, the key names and the configuration keys. Returns the exit status.
int krPrintAPI();
