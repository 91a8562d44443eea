/*
 * Replaces a file in one step by filling a temporary beside it and renaming that over the old
 * name. krReplaceFile first clears leftovers, then creates, writes, syncs and closes the
 * temporary, and only then renames it and syncs the directory. A failure once the temporary exists
 * unlinks it and leaves the target alone. The process id in each temporary's name links the parts:
 * writing puts it there, and cleanup and name recognition parse it back.
 */
#include "persist/krreplace.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

bool krWriteAll(int fd, const void* bytes, size_t count) {
  const uint8_t* next = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    ssize_t written = write(fd, next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

static std::string directory_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Makes the rename itself durable.
static void sync_directory_of(const std::string& path) {
  int fd = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// --- temporary files ---

// A write goes to "<name>.tmp.<process id>.XXXXXX", renamed over the file.
// The id tells whose a leftover is: one whose process has ended was cut short
// by a crash and goes, one of a running copy of the game stays.
static const char kTemporaryMark[] = ".tmp.";

static std::string temporary_prefix(const std::string& path) { return path + kTemporaryMark; }

// The process id at the start of id, followed by '.'; 0 when there is none.
static long temporary_owner(const char* id, const char** rest) {
  char* end = nullptr;
  errno = 0;
  long pid = strtol(id, &end, 10);
  *rest = end;
  // Requires digits that end at a '.' and fit an int, so the later cast to pid_t keeps the value.
  if (end == id || *end != '.' || errno == ERANGE || pid <= 0 || pid > INT_MAX) return 0;
  return pid;
}

static bool owner_has_ended(const char* id) {
  const char* rest;
  long pid = temporary_owner(id, &rest);
  if (pid == 0 || pid == getpid()) return false;
  // Signal 0 delivers nothing and only probes. ESRCH alone proves the process is gone; EPERM means
  // it runs under another user, so its file stays.
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool krIsTemporaryName(const char* name) {
  for (const char* mark = strstr(name, kTemporaryMark); mark; mark = strstr(mark + 1, kTemporaryMark)) {
    const char* rest;
    // The 7 is the '.' plus the six characters mkstemp fills in: "a.tmp.412.Qx7b2K" leaves
    // ".Qx7b2K". A mark at the very start has no file name before it and does not count.
    if (mark != name && temporary_owner(mark + strlen(kTemporaryMark), &rest) != 0 && strlen(rest) == 7) {
      return true;
    }
  }
  return false;
}

void krRemoveStaleTemporaries(const char* path) {
  std::string directory = directory_of(path);
  std::string prefix = temporary_prefix(path).substr(directory.size() + 1);
  DIR* dir = opendir(directory.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    if (owner_has_ended(entry->d_name + prefix.size())) unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

// --- replacing ---

static bool write_pieces(int fd, const KRBytes* pieces, int count) {
  for (int i = 0; i < count; ++i) {
    if (!krWriteAll(fd, pieces[i].data, pieces[i].size)) return false;
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete content.
  return fsync(fd) == 0;
}

KRReplaceResult krReplaceFile(const char* path, const KRBytes* pieces, int count, int* error) {
  krRemoveStaleTemporaries(path);
  std::string temp = temporary_prefix(path) + std::to_string(getpid()) + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    *error = errno;
    return KRReplaceResult::kNotOpened;
  }
  bool ok = write_pieces(fd, pieces, count);
  *error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    *error = errno;
  }
  if (ok && rename(temp.c_str(), path) != 0) {
    ok = false;
    *error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return KRReplaceResult::kNotWritten;
  }
  sync_directory_of(temp);
  return KRReplaceResult::kReplaced;
}
