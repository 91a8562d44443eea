// kr.WriteSaveFile, kr.ReadSaveFile, kr.ListSaveFiles and kr.RemoveSaveFile.
#include "persist/krsavefiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/krutil.h"
#include "binding/krfunctions.h"
#include "binding/kroutsideresults.h"
#include "persist/krreplace.h"

// kr.state's own file, and the damaged copies set aside beside it
// ("krstate.damaged"); the game writes them through kr.SaveState only.
static const char kStateFile[] = "krstate";

// Once the first seven characters match, name[7] is at worst the terminator. "krstate" and
// "krstate.old" are refused, while "krstate2" stays free for the game.
static bool state_file_name(const char* name) {
  size_t length = strlen(kStateFile);
  return strncmp(name, kStateFile, length) == 0 && (name[length] == '\0' || name[length] == '.');
}

// Each result is a phrase that completes a sentence after the name, as check_name uses it. The
// listing applies the same test, so a name it returns is also accepted by the read and remove
// functions.
const char* krSaveFileNameProblem(const char* name) {
  if (!name[0]) return "is empty";
  if (strlen(name) > 255) return "is longer than 255 bytes";
  for (const char* c = name; *c; ++c) {
    if (*c == '/') return "holds a '/'";
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 names
    // would be refused as control characters.
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return "holds a control character";
  }
  // Covers "." and ".." as well as hidden files, so together with the '/' test a name cannot lead
  // out of the save directory.
  if (name[0] == '.') return "starts with '.'";
  if (state_file_name(name)) return "is kept for kr.state";
  if (krIsTemporaryName(name)) return "is the name of a temporary file";
  return nullptr;
}

std::string krSaveFilePath(const char* name) {
  const char* directory = krAppDataDir();
  return directory ? std::string(directory) + "/" + name : std::string();
}

std::vector<std::string> krListSaveFiles() {
  std::vector<std::string> names;
  const char* directory = krAppDataDir();
  DIR* dir = directory ? opendir(directory) : nullptr;
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    struct stat st;
    // The name test comes first and spares a stat for refused entries. Flag 0 follows symbolic
    // links, so a link to a regular file is listed; an entry that vanished since readdir fails the
    // stat and is skipped.
    if (krSaveFileNameProblem(entry->d_name) || fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    names.push_back(entry->d_name);
  }
  closedir(dir);
  // readdir gives no particular order; sorting by bytes makes the result repeatable, with "B"
  // before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// --- script functions ---

// The name argument; a name that is not plain is an error of the game.
static const char* check_name(lua_State* L, int index) {
  const char* name = luaL_checkstring(L, index);
  if (const char* problem = krSaveFileNameProblem(name)) {
    // luaL_error does not return, so callers receive only names that passed.
    luaL_error(L, "Not a save file name: '%s' %s", name, problem);
  }
  return name;
}

// nil and the message, which is also logged.
static int fail(lua_State* L, const char* message) {
  krLog("%s", message);
  lua_pushnil(L);
  lua_pushstring(L, message);
  return 2;
}

// krAppDataDir has logged why there is none.
static int no_directory(lua_State* L, const char* name) {
  lua_pushnil(L);
  lua_pushfstring(L, "No save directory, so no save file %s", name);
  return 2;
}

// Appends to bytes, so the caller passes an empty string. After a failure it may hold the part
// read so far, which read_save_file discards.
static bool read_whole(const std::string& path, std::string* bytes, int* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  char buffer[65536];
  ssize_t count;
  // A count of 0 is the end of the file, so an empty file succeeds with an empty string. A short
  // read just leads to another round.
  while ((count = read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      *error = errno;
      close(fd);
      return false;
    }
    bytes->append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  return true;
}

// Each function does its work with C++ objects in a helper, which pushes
// the results, so that no object is alive when a Lua error jumps.
static int write_save_file(lua_State* L, const char* name, const char* data, size_t size) {
  std::string path = krSaveFilePath(name);
  if (path.empty()) return no_directory(L, name);
  const KRBytes pieces[] = {{data, size}};
  int error = 0;
  if (krReplaceFile(path.c_str(), pieces, 1, &error) == KRReplaceResult::kReplaced) {
    lua_pushboolean(L, 1);
    return 1;
  }
  std::string message = "Error writing " + path + ": " + strerror(error) + ". The previous file is kept.";
  return fail(L, message.c_str());
}

// A replay neither reads nor changes the player's save files: each call
// answers what it answered while the session was recorded.
KR_FUNCTION(WriteSaveFile) {
  const char* name = check_name(L, 1);
  size_t size = 0;
  // Taking the length from Lua keeps zero bytes in the data, which strlen would cut off.
  const char* data = luaL_checklstring(L, 2, &size);
  // The arguments are checked before this call, so a bad one raises an error instead of becoming a
  // result. The lambda returns the number of values its helper pushed.
  return krOutsideResults(L, "kr.WriteSaveFile", [&] { return write_save_file(L, name, data, size); });
}

static int read_save_file(lua_State* L, const char* name) {
  std::string path = krSaveFilePath(name);
  if (path.empty()) return no_directory(L, name);
  std::string bytes;
  int error = 0;
  if (read_whole(path, &bytes, &error)) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
  }
  // A file that does not exist is an ordinary answer, such as on a first run, so the script gets
  // nil and a message but nothing is logged, unlike other read errors.
  if (error == ENOENT) {
    lua_pushnil(L);
    lua_pushfstring(L, "No save file %s", name);
    return 2;
  }
  std::string message = "Error reading " + path + ": " + strerror(error);
  return fail(L, message.c_str());
}

KR_FUNCTION(ReadSaveFile) {
  const char* name = check_name(L, 1);
  return krOutsideResults(L, "kr.ReadSaveFile", [&] { return read_save_file(L, name); });
}

static int list_save_files(lua_State* L) {
  std::vector<std::string> names = krListSaveFiles();
  lua_createtable(L, static_cast<int>(names.size()), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    lua_pushstring(L, names[i].c_str());
    // Lua arrays start at 1, so names[0] goes to index 1. With no files or no directory the script
    // gets an empty table, not nil.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

KR_FUNCTION(ListSaveFiles) {
  return krOutsideResults(L, "kr.ListSaveFiles", [&] { return list_save_files(L); });
}

static int remove_save_file(lua_State* L, const char* name) {
  std::string path = krSaveFilePath(name);
  if (path.empty()) return no_directory(L, name);
  bool removed = unlink(path.c_str()) == 0;
  // Three outcomes: true when the file was removed, false when there was none, and nil with a
  // message for other errors. errno is tested only after unlink failed, since success does not
  // reset it.
  if (removed || errno == ENOENT) {
    lua_pushboolean(L, removed);
    return 1;
  }
  std::string message = "Error removing " + path + ": " + strerror(errno);
  return fail(L, message.c_str());
}

KR_FUNCTION(RemoveSaveFile) {
  const char* name = check_name(L, 1);
  return krOutsideResults(L, "kr.RemoveSaveFile", [&] { return remove_save_file(L, name); });
}
