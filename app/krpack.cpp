/*
 * Packs a game folder into one zip archive. krPackGame checks the folder, has krListGameFiles
 * collect the relative file names, then hands them to libzip, which writes the archive at the
 * close. Helpers report failure by returning false with a problem text, and krPackGame logs it and
 * returns 1.
 */
#include "app/krpack.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <zip.h>

#include "app/krcommandline.h"
#include "base/krgamefilter.h"
#include "base/krutil.h"

namespace {

// A link that leads back up would nest folders without end.
constexpr int kMaxDepth = 32;

// Carried through the whole recursion. Names are relative to root with "/" between folders, and
// serve unchanged as the archive's entry names.
struct Listing {
  std::string root;
  // The archive being written, as device and inode, when it exists.
  bool skip_known = false;
  dev_t skip_device = 0;
  ino_t skip_inode = 0;
  std::vector<std::string> names;
  std::string problem;
};

bool list_folder(Listing* listing, const std::string& relative, int depth) {
  // The root is depth 0, so 32 levels below it are accepted and the 33rd fails the listing.
  if (depth > kMaxDepth) {
    listing->problem = "folders nested more than " + std::to_string(kMaxDepth) + " deep at " + relative;
    return false;
  }
  std::string path = listing->root + (relative.empty() ? "" : "/" + relative);
  DIR* dir = opendir(path.c_str());
  if (!dir) {
    listing->problem = "cannot read " + path + ": " + strerror(errno);
    return false;
  }
  // Entries are copied out and the folder closed before descending, so nesting never holds more
  // than one folder open. Sorting makes the order independent of what readdir returns.
  std::vector<std::string> entries;
  while (dirent* entry = readdir(dir)) {
    if (!krIgnoredGameFile(entry->d_name)) entries.push_back(entry->d_name);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    std::string name = relative.empty() ? entry : relative + "/" + entry;
    struct stat st;
    // stat follows links: a linked file is listed like a plain one, a linked folder is walked, and
    // a dangling link fails the whole listing.
    if (stat((listing->root + "/" + name).c_str(), &st) != 0) {
      listing->problem = "cannot read " + listing->root + "/" + name + ": " + strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      // Folders get no entry of their own, so an empty one leaves no trace; sockets, pipes and
      // devices are passed over silently.
      if (!list_folder(listing, name, depth + 1)) return false;
    } else if (S_ISREG(st.st_mode) &&
               !(listing->skip_known && st.st_dev == listing->skip_device && st.st_ino == listing->skip_inode)) {
      listing->names.push_back(name);
    }
  }
  return true;
}

std::string zip_message(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied into the string before zip_error_fini releases the error's own storage.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Adds every file; the bytes are read when the archive is closed.
bool add_files(zip_t* zip, const std::string& dir, const std::vector<std::string>& names, std::string* problem) {
  for (const std::string& name : names) {
    zip_source_t* source = zip_source_file(zip, (dir + "/" + name).c_str(), 0, 0);
    // A successful zip_file_add takes ownership of the source; after a failure it is still ours to
    // free.
    if (!source || zip_file_add(zip, name.c_str(), source, 0) < 0) {
      if (source) zip_source_free(source);
      *problem = "cannot add " + name + ": " + zip_strerror(zip);
      return false;
    }
  }
  return true;
}

}  // namespace

bool krListGameFiles(const std::string& dir, const std::string& skip, std::vector<std::string>* names,
                     std::string* problem) {
  Listing listing;
  listing.root = dir;
  struct stat st;
  // Comparing device and inode finds an earlier archive inside the game folder however its path is
  // spelled.
  if (!skip.empty() && stat(skip.c_str(), &st) == 0) {
    listing.skip_known = true;
    listing.skip_device = st.st_dev;
    listing.skip_inode = st.st_ino;
  }
  bool listed = list_folder(&listing, "", 0);
  *names = listing.names;
  *problem = listing.problem;
  return listed;
}

std::string krDefaultArchiveName(const std::string& dir) {
  char resolved[PATH_MAX];
  // Resolving first gives "." or "games/pong/" a real last component, here "pong.karvel". With no
  // slash, rfind's npos + 1 wraps to 0 and keeps the whole name; "/" leaves nothing and becomes
  // "game".
  std::string full = realpath(dir.c_str(), resolved) ? resolved : dir;
  std::string name = full.substr(full.rfind('/') + 1);
  return (name.empty() ? "game" : name) + ".karvel";
}

int krPackGame(const std::string& dir, const std::string& out) {
  std::string problem = krGameDirectoryProblem(dir.c_str());
  struct stat st;
  if (problem.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    problem = "karvel: --pack needs a game directory; " + dir + " is not one";
  }
  if (!problem.empty()) {
    krLog("%s", problem.c_str());
    return 1;
  }
  std::vector<std::string> names;
  if (!krListGameFiles(dir, out, &names, &problem)) {
    krLog("karvel: cannot pack %s: %s", dir.c_str(), problem.c_str());
    return 1;
  }
  int code = 0;
  // libzip writes a temporary file beside out and renames it at the close.
  zip_t* zip = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!zip) {
    krLog("karvel: cannot write %s: %s", out.c_str(), zip_message(code).c_str());
    return 1;
  }
  // A failed zip_close leaves the archive open, so both failures end in zip_discard. The close
  // sets no problem text, and libzip's message must be fetched before the discard frees the
  // archive.
  if (!add_files(zip, dir, names, &problem) || zip_close(zip) != 0) {
    if (problem.empty()) problem = zip_strerror(zip);
    zip_discard(zip);
    krLog("karvel: cannot write %s: %s", out.c_str(), problem.c_str());
    return 1;
  }
  krLog("karvel: packed %zu files of %s into %s", names.size(), dir.c_str(), out.c_str());
  return 0;
}
