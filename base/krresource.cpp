#include "base/krresource.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/krutil.h"

static const char* resource_prefix = "";

void krSetResourcePrefix(const char* directory) { resource_prefix = directory; }

const char* krGetResourcePrefix() { return resource_prefix; }

char* krResourcePath(const char* name, const char* suffix) {
  size_t prefix_len = strlen(resource_prefix);
  // An empty prefix means the working directory, not the file-system root.
  const char* separator = (prefix_len == 0 || resource_prefix[prefix_len - 1] == '/') ? "" : "/";
  size_t len = prefix_len + strlen(separator) + strlen(name) + strlen(suffix) + 1;
  char* path = new char[len];
  snprintf(path, len, "%s%s%s%s", resource_prefix, separator, name, suffix);
  return path;
}

const char* krResourceNameProblem(const char* name, size_t length) {
  if (length == 0) return "is empty";
  if (strlen(name) != length) return "holds a zero byte";
  if (name[0] == '/') return "is an absolute path";
  for (const char* part = name; part; part = strchr(part, '/')) {
    if (*part == '/') ++part;
    if (strncmp(part, "..", 2) == 0 && (part[2] == '/' || part[2] == '\0')) return "leads out of the game ('..')";
  }
  return nullptr;
}

KRResource* krOpenResource(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return nullptr;
  KRResource* resource = new KRResource;
  resource->file = file;
  resource->path = strdup(path);
  return resource;
}

int krReadResource(KRResource* resource, void* buffer, int length) {
  size_t count = fread(buffer, 1, static_cast<size_t>(length), resource->file);
  if (count < static_cast<size_t>(length) && ferror(resource->file)) {
    clearerr(resource->file);
    return -1;
  }
  return static_cast<int>(count);
}

void krCloseResource(KRResource* resource) {
  fclose(resource->file);
  free(resource->path);
  delete resource;
}

bool krResourceExists(const char* path) { return krFileExists(path); }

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
    bool complete = count < capacity - total;
    total += count;
    if (complete) break;
    // Sizes are ints: a file of a gigabyte or more cannot be held.
    char* grown = capacity <= INT_MAX / 2 ? static_cast<char*>(realloc(buffer, capacity * 2)) : nullptr;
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
  text[size] = '\0';
  *out_size = size;
  return text;
}
