#include "persist/krfilestore.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/krutil.h"
#include "persist/krpickle.h"

char* pickle_file_name(const char* key) {
  if (!key || !key[0]) {
    krLog("pickle_file_name: key null or empty");
    krAbort();
  }
  char buffer[1024];
  snprintf(buffer, sizeof buffer, "%s/%s", krAppDataDir(), key);
  char* path = new char[strlen(buffer) + 1];
  strcpy(path, buffer);
  return path;
}

bool krPickledDataFileExists(const char* key) {
  char* path = pickle_file_name(key);
  bool exists = krFileExists(path);
  delete[] path;
  return exists;
}

// --- storing ---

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

// A save writes "<key>.tmp.<process id>.XXXXXX" and renames it over the
// file. The id tells whose a leftover is: one whose process has ended was
// cut short by a crash and goes, one of a running copy of the game stays.
static std::string temporary_prefix(const std::string& path) { return path + ".tmp."; }

static bool owner_has_ended(const char* id) {
  char* end = nullptr;
  errno = 0;
  long pid = strtol(id, &end, 10);
  if (end == id || *end != '.' || errno == ERANGE || pid <= 0 || pid > INT_MAX || pid == getpid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

static void remove_stale_temporaries(const std::string& path) {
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

static bool write_file(int fd, const KRPickler* pickler) {
  uint8_t header[4];
  krStoreLE(header, static_cast<uint32_t>(pickler->size), 4);
  return krWriteAll(fd, header, 4) && krWriteAll(fd, pickler->data, static_cast<size_t>(pickler->size)) &&
         fsync(fd) == 0;
}

bool krStorePickledDataFile(const char* key, const KRPickler* pickler) {
  char* path = pickle_file_name(key);
  remove_stale_temporaries(path);
  std::string temp = temporary_prefix(path) + std::to_string(getpid()) + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    krLog("Error opening %s for writing: %s.", path, strerror(errno));
    delete[] path;
    return false;
  }
  bool ok = write_file(fd, pickler);
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) {
    sync_directory_of(temp);
  } else {
    unlink(temp.c_str());
    krLog("Error writing %s: %s. The previous saved state is kept.", path, strerror(error));
  }
  delete[] path;
  return ok;
}

// --- retrieving ---

[[noreturn]] static void short_data(const char* path, long long got, int32_t expected) {
  krLog("Error reading data from %s (only got %lld bytes, expecting %d).", path, got, expected);
  krAbort();
}

KRUnpickler* krRetrievePickledDataFile(const char* key) {
  char* path = pickle_file_name(key);
  remove_stale_temporaries(path);
  FILE* file = fopen(path, "rb");
  if (!file) {
    delete[] path;
    return nullptr;
  }
  uint8_t header[4];
  size_t got = fread(header, 1, 4, file);
  if (got < 4) {
    krLog("Error reading header from %s (only got %d bytes, expecting 4).", path, static_cast<int>(got));
    krAbort();
  }
  int32_t length = static_cast<int32_t>(static_cast<uint32_t>(krLoadLE(header, 4)));
  if (length < 0) {
    krLog("Error reading data from %s (the header announces %d bytes).", path, length);
    krAbort();
  }
  // A damaged header must not make us allocate what the file cannot hold.
  struct stat st;
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size - 4 < length) {
    short_data(path, static_cast<long long>(st.st_size) - 4, length);
  }
  KRUnpickler* unpickler = new KRUnpickler(length);
  got = fread(unpickler->data, 1, static_cast<size_t>(length), file);
  if (got < static_cast<size_t>(length)) short_data(path, static_cast<long long>(got), length);
  fclose(file);
  delete[] path;
  return unpickler;
}
