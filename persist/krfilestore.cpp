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

std::string krPickledDataFilePath(const char* key) {
  if (!key || !key[0]) {
    krLog("krPickledDataFilePath: key null or empty");
    krAbort();
  }
  const char* directory = krAppDataDir();
  if (!directory) return std::string();
  char buffer[1024];
  snprintf(buffer, sizeof buffer, "%s/%s", directory, key);
  return buffer;
}

bool krPickledDataFileExists(const char* key) {
  std::string path = krPickledDataFilePath(key);
  return !path.empty() && krFileExists(path.c_str());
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
  std::string path = krPickledDataFilePath(key);
  if (path.empty()) return false;
  remove_stale_temporaries(path);
  std::string temp = temporary_prefix(path) + std::to_string(getpid()) + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    krLog("Error opening %s for writing: %s. The previous saved state is kept.", path.c_str(), strerror(errno));
    return false;
  }
  bool ok = write_file(fd, pickler);
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) {
    sync_directory_of(temp);
  } else {
    unlink(temp.c_str());
    krLog("Error writing %s: %s. The previous saved state is kept.", path.c_str(), strerror(error));
  }
  return ok;
}

// --- retrieving ---

// The first of "<path>.damaged", "<path>.damaged.2", ... that is free.
static std::string set_aside_name(const std::string& path) {
  std::string name = path + ".damaged";
  for (int n = 2; krFileExists(name.c_str()); ++n) name = path + ".damaged." + std::to_string(n);
  return name;
}

void krSetAsideDamagedDataFile(const char* key, const char* why) {
  std::string path = krPickledDataFilePath(key);
  if (path.empty()) return;
  std::string aside = set_aside_name(path);
  if (rename(path.c_str(), aside.c_str()) == 0) {
    krLog("Saved data %s is damaged (%s): it is kept as %s and the game starts without it.", path.c_str(), why,
          aside.c_str());
  } else {
    krLog("Saved data %s is damaged (%s) and could not be moved aside (%s): the game starts without it.",
          path.c_str(), why, strerror(errno));
  }
}

// Reads the whole stored pickle, or says in why what is wrong with the file.
static KRUnpickler* read_data_file(FILE* file, std::string* why) {
  uint8_t header[4];
  size_t got = fread(header, 1, 4, file);
  if (got < 4) {
    *why = "only " + std::to_string(got) + " bytes of its 4-byte header";
    return nullptr;
  }
  int32_t length = static_cast<int32_t>(static_cast<uint32_t>(krLoadLE(header, 4)));
  if (length < 0) {
    *why = "the header announces " + std::to_string(length) + " bytes";
    return nullptr;
  }
  // A damaged header must not make us allocate what the file cannot hold.
  struct stat st;
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size - 4 < length) {
    *why = "only " + std::to_string(st.st_size - 4) + " of the " + std::to_string(length) + " bytes its header announces";
    return nullptr;
  }
  KRUnpickler* unpickler = new KRUnpickler(length);
  got = fread(unpickler->data, 1, static_cast<size_t>(length), file);
  if (got < static_cast<size_t>(length)) {
    *why = "only " + std::to_string(got) + " of the " + std::to_string(length) + " bytes its header announces";
    delete unpickler;
    return nullptr;
  }
  return unpickler;
}

KRUnpickler* krRetrievePickledDataFile(const char* key) {
  std::string path = krPickledDataFilePath(key);
  if (path.empty()) return nullptr;
  remove_stale_temporaries(path);
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  std::string why;
  KRUnpickler* unpickler = read_data_file(file, &why);
  fclose(file);
  if (!unpickler) krSetAsideDamagedDataFile(key, why.c_str());
  return unpickler;
}
