/*
 * Turns paths under the game into readable resources, from disk or from the open archive.
 * krSetResourcePrefix decides which source is in use, and the later calls consult that shared
 * state. An opened resource carries either a stream or the member's whole content in memory, and
 * krReadResource picks between them by whether file is null. The read-all functions sit on top and
 * work the same for both.
 */
#include "base/krresource.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/krarchive.h"
#include "base/krutil.h"

// The game: a directory, or an archive whose files the paths under the
// prefix name. Per process: the command line's.
static struct {
  const char* prefix = "";
  KRArchive* archive = nullptr;
} GAME;

static bool is_regular_file(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The old archive closes before the new one opens, and the prefix changes even when opening fails.
// A directory or a path that does not exist returns true, since only a regular file is tried as an
// archive.
bool krSetResourcePrefix(const char* game) {
  if (GAME.archive) krCloseArchive(GAME.archive);
  GAME.archive = nullptr;
  GAME.prefix = game;
  if (!is_regular_file(game)) return true;
  std::string problem;
  GAME.archive = krOpenArchive(game, &problem);
  if (!GAME.archive) krLog("karvel: %s is not a game archive (%s)", game, problem.c_str());
  return GAME.archive != nullptr;
}

std::string krGameProblem(const char* game) {
  if (!is_regular_file(game)) return "";
  std::string problem;
  KRArchive* archive = krOpenArchive(game, &problem);
  if (!archive) return problem;
  krCloseArchive(archive);
  return "";
}

bool krResourceFromArchive() { return GAME.archive != nullptr; }

const char* krGetResourcePrefix() { return GAME.prefix; }

char* krResourcePath(const char* name, const char* suffix) {
  size_t prefix_len = strlen(GAME.prefix);
  // An empty prefix means the working directory, not the file-system root.
  const char* separator = (prefix_len == 0 || GAME.prefix[prefix_len - 1] == '/') ? "" : "/";
  // For prefix "game", name "a" and suffix ".lua" this is 4 + 1 + 1 + 4 + 1 = 11 bytes, the last
  // one for the terminator.
  size_t len = prefix_len + strlen(separator) + strlen(name) + strlen(suffix) + 1;
  char* path = new char[len];
  snprintf(path, len, "%s%s%s%s", GAME.prefix, separator, name, suffix);
  return path;
}

const char* krResourceNameProblem(const char* name, size_t length) {
  if (length == 0) return "is empty";
  // strlen stops at the first zero byte, so a shorter result means that C calls would see a
  // cut-off name.
  if (strlen(name) != length) return "holds a zero byte";
  if (name[0] == '/') return "is an absolute path";
  // Checks the start of each part between slashes: "a/../b" is refused at its second part, while
  // "..a" passes because its third character is neither a slash nor the end.
  for (const char* part = name; part; part = strchr(part, '/')) {
    if (*part == '/') ++part;
    if (strncmp(part, "..", 2) == 0 && (part[2] == '/' || part[2] == '\0')) return "leads out of the game ('..')";
  }
  return nullptr;
}

// --- archive members ---

std::string krCleanResourceName(const char* name) {
  std::string clean;
  for (const char* part = name; *part;) {
    while (*part == '/') ++part;
    // Without another slash strchrnul gives the end of the text, which ends the loop after the
    // last piece. A ".." piece is kept, not resolved.
    const char* end = strchrnul(part, '/');
    std::string piece(part, static_cast<size_t>(end - part));
    if (!piece.empty() && piece != ".") clean += (clean.empty() ? "" : "/") + piece;
    part = end;
  }
  return clean;
}

// The archive's name for a path under the prefix; false for a path outside
// the game, which is read from disk.
static bool member_name(const char* path, std::string* name) {
  size_t prefix_len = strlen(GAME.prefix);
  // The slash after the prefix is required, so with the prefix "game.zip" the path
  // "game.zip/a.lua" gives "a.lua", but "game.zipx/a.lua" is not taken for a member.
  if (strncmp(path, GAME.prefix, prefix_len) != 0 || path[prefix_len] != '/') return false;
  *name = krCleanResourceName(path + prefix_len);
  return true;
}

static KRResource* open_member(const char* path, const std::string& name) {
  if (!krArchiveHasFile(GAME.archive, name)) return nullptr;
  KRResource* resource = new KRResource;
  resource->path = strdup(path);
  std::string problem;
  // A damaged member opens, and its first read fails: it exists, and the
  // caller's message says it cannot be read.
  resource->failed = !krArchiveRead(GAME.archive, name, &resource->bytes, &problem);
  if (resource->failed) krLog("Unable to read %s from the archive: %s", path, problem.c_str());
  return resource;
}

// --- reading ---

KRResource* krOpenResource(const char* path) {
  std::string name;
  // A path under the archive is never looked for on disk, even when the archive lacks it.
  if (GAME.archive && member_name(path, &name)) return open_member(path, name);
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  KRResource* resource = new KRResource;
  resource->file = file;
  resource->path = strdup(path);
  return resource;
}

static int read_bytes(KRResource* resource, void* buffer, int length) {
  if (resource->failed) return -1;
  // position never passes the size, so the subtraction cannot wrap; at the end the count is 0.
  size_t count = std::min(static_cast<size_t>(length), resource->bytes.size() - resource->position);
  memcpy(buffer, resource->bytes.data() + resource->position, count);
  resource->position += count;
  return static_cast<int>(count);
}

int krReadResource(KRResource* resource, void* buffer, int length) {
  if (!resource->file) return read_bytes(resource, buffer, length);
  size_t count = fread(buffer, 1, static_cast<size_t>(length), resource->file);
  // A short count means either end of file or an error, and ferror tells them apart. Clearing the
  // error keeps it from being reported again by a later read.
  if (count < static_cast<size_t>(length) && ferror(resource->file)) {
    clearerr(resource->file);
    return -1;
  }
  return static_cast<int>(count);
}

void krCloseResource(KRResource* resource) {
  if (resource->file) fclose(resource->file);
  free(resource->path);
  delete resource;
}

bool krResourceExists(const char* path) {
  std::string name;
  // The archive answers for files only, while krFileExists also accepts a directory.
  if (GAME.archive && member_name(path, &name)) return krArchiveHasFile(GAME.archive, name);
  return krFileExists(path);
}

// Reads to the end; the buffer always keeps one spare byte for a terminator.
static char* read_all(KRResource* resource, int* out_size) {
  int capacity = 1024;
  int total = 0;
  char* buffer = static_cast<char*>(malloc(capacity));
  if (!buffer) return nullptr;
  for (;;) {
    int count = krReadResource(resource, buffer + total, capacity - total);
    if (count < 0) {
      free(buffer);
      return nullptr;
    }
    // A read that leaves room marks the end. A file of exactly 1024 bytes fills the first buffer,
    // so it grows to 2048 and the next read returns 0; this is what guarantees the spare byte.
    bool complete = count < capacity - total;
    total += count;
    if (complete) break;
    // Sizes are ints: a file of a gigabyte or more cannot be held.
    char* grown = capacity <= INT_MAX / 2 ? static_cast<char*>(realloc(buffer, capacity * 2)) : nullptr;
    // A failed realloc leaves the old buffer allocated, so it is freed here.
    if (!grown) {
      krLog("Unable to read %s: too large to hold in memory", resource->path);
      free(buffer);
      return nullptr;
    }
    buffer = grown;
    capacity *= 2;
  }
  *out_size = total;
  return buffer;
}

void* krReadResourceAll(KRResource* resource, int* out_size) { return read_all(resource, out_size); }

char* krReadTextResource(const char* path, int* out_size) {
  KRResource* resource = krOpenResource(path);
  if (!resource) return nullptr;
  int size = 0;
  char* text = read_all(resource, &size);
  krCloseResource(resource);
  if (!text) return nullptr;
  // Fits in the spare byte that read_all keeps. The caller releases the text with free.
  text[size] = '\0';
  *out_size = size;
  return text;
}
