/*
 * Keeps pickles as files and brings them back. Storing puts the length in front of the bytes and
 * hands both to krReplaceFile; retrieving compares that length with the file before allocating
 * memory for it. A file that falls short is renamed, so the key counts as empty from then on and a
 * later store does not overwrite the damaged data. An empty path stands for a missing data
 * directory and makes each operation give up early.
 */
#include "persist/krfilestore.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "base/krutil.h"
#include "persist/krpickle.h"
#include "persist/krreplace.h"

std::string krPickledDataFilePath(const char* key) {
  // An empty key would name the directory itself, so it is refused before a path is built.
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

bool krStorePickledDataFile(const char* key, const KRPickler* pickler) {
  std::string path = krPickledDataFilePath(key);
  if (path.empty()) return false;
  uint8_t header[4];
  krStoreLE(header, static_cast<uint32_t>(pickler->size), 4);
  // The pieces only point at the header and the pickler's buffer, so both must stay unchanged
  // until krReplaceFile returns.
  const KRBytes pieces[] = {{header, 4}, {pickler->data, static_cast<size_t>(pickler->size)}};
  int error = 0;
  KRReplaceResult result = krReplaceFile(path.c_str(), pieces, 2, &error);
  if (result == KRReplaceResult::kNotOpened) {
    krLog("Error opening %s for writing: %s. The previous saved state is kept.", path.c_str(), strerror(error));
  } else if (result == KRReplaceResult::kNotWritten) {
    krLog("Error writing %s: %s. The previous saved state is kept.", path.c_str(), strerror(error));
  }
  return result == KRReplaceResult::kReplaced;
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
  // The target name was just found to be free, which matters because rename() on POSIX replaces an
  // existing file.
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
  // The bytes FF FF FF FF become -1 and are refused below.
  int32_t length = static_cast<int32_t>(static_cast<uint32_t>(krLoadLE(header, 4)));
  if (length < 0) {
    *why = "the header announces " + std::to_string(length) + " bytes";
    return nullptr;
  }
  // A damaged header must not make us allocate what the file cannot hold.
  struct stat st;
  // A file of 100 bytes has room for 96, so an announced length of 97 is refused; bytes beyond the
  // announced length are ignored. Only a regular file's size says how much can be read.
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size - 4 < length) {
    *why = "only " + std::to_string(st.st_size - 4) + " of the " + std::to_string(length) + " bytes its header announces";
    return nullptr;
  }
  KRUnpickler* unpickler = new KRUnpickler(length);
  got = fread(unpickler->data, 1, static_cast<size_t>(length), file);
  // Still needed after the size check, which is passed over when fstat fails or the file is not a
  // regular one, and because reading itself can fail.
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
  krRemoveStaleTemporaries(path.c_str());
  FILE* file = fopen(path.c_str(), "rb");
  // A file that cannot be opened for whatever reason reads as no saved data and is left where it
  // is.
  if (!file) return nullptr;
  std::string why;
  KRUnpickler* unpickler = read_data_file(file, &why);
  fclose(file);
  // read_data_file fills in why whenever it returns null. The file is already closed when it is
  // renamed.
  if (!unpickler) krSetAsideDamagedDataFile(key, why.c_str());
  return unpickler;
}
