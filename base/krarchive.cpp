/*
 * Serves a game's files out of a zip archive. Opening it builds a map from cleaned names to member
 * indexes, with a single enclosing folder cut off, and fails unless config.lua is then at the top.
 * Lookups and reads go through that map alone, so a name must be given in its cleaned form.
 * Whatever fails leaves its reason in *problem. The archive belongs to the caller until
 * krCloseArchive, after which the pointer is dead.
 */
#include "base/krarchive.h"

#include <climits>
#include <cstring>
#include <map>

#include <zip.h>

#include "base/krresource.h"

struct KRArchive {
  zip_t* zip = nullptr;
  // Index of each file by its name in the game.
  std::map<std::string, zip_uint64_t> files;
};

// For a failed zip_open, which leaves no archive to ask for its error. The text is copied because
// zip_error_fini may free it.
static std::string zip_problem(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The folder every member sits in when there is exactly one, with its '/'.
static std::string common_folder(const std::map<std::string, zip_uint64_t>& members) {
  std::string folder;
  for (const auto& member : members) {
    size_t slash = member.first.find('/');
    // A file at the top level means there is no common folder. "game/config.lua" and
    // "game/img/a.png" give "game/", while adding "readme.txt" gives an empty string.
    if (slash == std::string::npos) return "";
    std::string first = member.first.substr(0, slash + 1);
    if (folder.empty()) folder = first;
    if (first != folder) return "";
  }
  return folder;
}

// Reads the member list, refusing names that would leave the game.
static bool list_members(KRArchive* archive, std::string* problem) {
  std::map<std::string, zip_uint64_t> members;
  zip_int64_t count = zip_get_num_entries(archive->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) {
      *problem = zip_strerror(archive->zip);
      return false;
    }
    if (const char* wrong = krResourceNameProblem(name, strlen(name))) {
      *problem = std::string("its member '") + name + "' " + wrong;
      return false;
    }
    // Some tools write "./config.lua"; folders end in '/'.
    std::string clean = krCleanResourceName(name);
    // Folder entries are skipped, as only files can be read. If two members clean to the same
    // name, the later one wins.
    if (name[strlen(name) - 1] != '/' && !clean.empty()) members[clean] = static_cast<zip_uint64_t>(i);
  }
  std::string folder = members.count("config.lua") ? "" : common_folder(members);
  // With the folder "game/", 5 characters are cut and "game/config.lua" is filed as "config.lua".
  for (const auto& member : members) archive->files[member.first.substr(folder.size())] = member.second;
  if (!archive->files.count("config.lua")) {
    *problem = "it has no config.lua";
    return false;
  }
  return true;
}

KRArchive* krOpenArchive(const char* path, std::string* problem) {
  int code = 0;
  // ZIP_CHECKCONS adds stricter consistency checks, so a damaged archive tends to fail here and
  // not in the middle of a game.
  zip_t* zip = zip_open(path, ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!zip) {
    *problem = code == ZIP_ER_NOZIP ? "not a directory or a zip archive" : "a damaged zip archive: " + zip_problem(code);
    return nullptr;
  }
  KRArchive* archive = new KRArchive;
  archive->zip = zip;
  if (!list_members(archive, problem)) {
    // Frees the zip handle together with the record; *problem already holds the reason.
    krCloseArchive(archive);
    return nullptr;
  }
  return archive;
}

void krCloseArchive(KRArchive* archive) {
  // Closes without writing anything back to the file.
  zip_discard(archive->zip);
  delete archive;
}

bool krArchiveHasFile(KRArchive* archive, const std::string& name) { return archive->files.count(name) != 0; }

bool krArchiveRead(KRArchive* archive, const std::string& name, std::string* bytes, std::string* problem) {
  auto found = archive->files.find(name);
  if (found == archive->files.end()) {
    *problem = "no such file";
    return false;
  }
  zip_stat_t st;
  // libzip fills in only the fields it flags as valid, so the size may be used only when its flag
  // is set.
  if (zip_stat_index(archive->zip, found->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    *problem = zip_strerror(archive->zip);
    return false;
  }
  // Sizes are ints further on; a damaged header must not make us allocate.
  if (st.size >= INT_MAX / 2) {
    *problem = "too large to hold in memory";
    return false;
  }
  zip_file_t* file = zip_fopen_index(archive->zip, found->second, 0);
  if (!file) {
    *problem = zip_strerror(archive->zip);
    return false;
  }
  bytes->resize(static_cast<size_t>(st.size));
  // An empty file skips this read and goes straight to the check for extra bytes.
  zip_int64_t got = bytes->empty() ? 0 : zip_fread(file, &(*bytes)[0], st.size);
  // One more byte would mean the header lied about the size.
  char extra;
  // Reading on to the end is also where libzip compares the checksum, so damaged contents show up
  // as -1 here.
  zip_int64_t tail = got < 0 ? -1 : zip_fread(file, &extra, 1);
  bool whole = got == static_cast<zip_int64_t>(st.size) && tail == 0;
  // The error text belongs to the open file, so it is copied before zip_fclose. After a failure
  // *bytes may hold partial contents; only the return value tells.
  if (!whole) *problem = got < 0 || tail < 0 ? zip_file_strerror(file) : "its size does not match its header";
  zip_fclose(file);
  return whole;
}
