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

// Replaces the file as a whole: the bytes go to a temporary file beside it,
// which is synced and renamed over the old one, so a crash or a full disk
// leaves the previous file. False (with a log line) when nothing was stored.
// Storing and retrieving first remove the key's temporary files that
// processes no longer running left behind.
bool krStorePickledDataFile(const char* key, const KRPickler* pickler);
// The stored pickle, or null when there is none. A file shorter than its
// header or its stated length is set aside (krSetAsideDamagedDataFile) and
// reads as none.
KRUnpickler* krRetrievePickledDataFile(const char* key);
// Renames the key's file to "<file>.damaged" (or ".damaged.2", ...), never
// deleting it, and logs one line saying why.
void krSetAsideDamagedDataFile(const char* key, const char* why);
bool krPickledDataFileExists(const char* key);

// Writes all count bytes to fd, retrying short and interrupted writes;
// false when the file takes no more (errno says why).
bool krWriteAll(int fd, const void* bytes, size_t count);
