// Replacing a file in the per-user data directory as a whole: the bytes go
// to a temporary file beside it, which is synced and renamed over the old
// one, so a crash, a kill or a full disk leaves the previous file whole.
#pragma once

#include <cstddef>

struct KRBytes {
  const void* data;
  size_t size;
};

enum class KRReplaceResult { kReplaced, kNotOpened, kNotWritten };

// Writes the pieces one after the other as the new content of path. First
// removes the temporaries of path that processes no longer running left
// behind. Unless replaced, *error holds the error number and the old file is
// untouched.
KRReplaceResult krReplaceFile(const char* path, const KRBytes* pieces, int count, int* error);
// Removes the temporaries of path whose processes have ended.
void krRemoveStaleTemporaries(const char* path);
// Whether a file name is one of the temporaries krReplaceFile writes.
bool krIsTemporaryName(const char* name);

// Writes all count bytes to fd, retrying short and interrupted writes;
// false when the file takes no more (errno says why).
bool krWriteAll(int fd, const void* bytes, size_t count);
