// Pickles kept as files in the per-user data directory, one file per key:
// a 4-byte little-endian length, then the pickle bytes.
#pragma once

#include <cstddef>
#include <string>

class KRPickler;
class KRUnpickler;

// "<data directory>/<key>", cut to 1023 characters; empty when there is no
// data directory (krAppDataDir has said why).
std::string krPickledDataFilePath(const char* key);

// Replaces the file as a whole (persist/krreplace.h), so a crash or a full
// disk leaves the previous file. False (with a log line) when nothing was
// stored. Retrieving first removes the key's stale temporaries too.
bool krStorePickledDataFile(const char* key, const KRPickler* pickler);
// The stored pickle, or null when there is none. A file shorter than its
// header or its stated length is set aside (krSetAsideDamagedDataFile) and
// reads as none.
KRUnpickler* krRetrievePickledDataFile(const char* key);
// Renames the key's file to "<file>.damaged" (or ".damaged.2", ...), never
// deleting it, and logs one line saying why.
void krSetAsideDamagedDataFile(const char* key, const char* why);
bool krPickledDataFileExists(const char* key);
