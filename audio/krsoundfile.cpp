// WAV (PCM, 8 or 16 bits, mono or stereo, a plain 16-byte fmt chunk, at most
// one LIST chunk before the data, nothing after it) and Ogg Vorbis, decoded
// whole with libvorbisfile.
#include "audio/krsoundfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>

#include "audio/kroggpages.h"
#include "audio/krvorbis.h"
#include "host/krresource.h"
#include "host/krutil.h"

namespace {

// Closes the resource whichever way a reader leaves.
class OpenResource {
 public:
  explicit OpenResource(KRResource* resource) : resource_(resource) {}
  ~OpenResource() { krCloseResource(resource_); }
  OpenResource(const OpenResource&) = delete;
  OpenResource& operator=(const OpenResource&) = delete;
  KRResource* get() const { return resource_; }

 private:
  KRResource* resource_;
};

// --- Ogg Vorbis ---

bool read_ogg(KRResource* resource, const char* path, KRSoundData* out) {
  int size = 0;
  unsigned char* file = static_cast<unsigned char*>(krReadResourceAll(resource, &size));
  bool intact = file && krOggPagesIntact(file, size);
  if (!intact) {
    free(file);
    krLog("Unable to decode vorbis file %s", path);
    return false;
  }
  bool decoded = krDecodeVorbis(file, static_cast<size_t>(size), path, out);
  free(file);
  return decoded;
}

// --- WAV ---

// A little-endian integer of n bytes; a short read leaves the missing high
// bytes zero and clears *complete when given.
uint32_t read_le(KRResource* resource, int n, bool* complete = nullptr) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  int count = krReadResource(resource, bytes, n);
  if (complete) *complete = count == n;
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

struct ChunkId {
  char text[5] = {0, 0, 0, 0, 0};
  bool is(const char* id) const { return memcmp(text, id, 4) == 0; }
};

ChunkId read_id(KRResource* resource) {
  ChunkId id;
  krReadResource(resource, id.text, 4);
  return id;
}

// What is left of the file after the read position; no more can be read, so
// no more is allocated, whatever a chunk claims.
uint64_t bytes_left(KRResource* resource) {
  struct stat info;
  long position = ftell(resource->file);
  if (fstat(fileno(resource->file), &info) != 0 || position < 0 || info.st_size < position) return 0;
  return static_cast<uint64_t>(info.st_size - position);
}

// Reads up to n bytes; the count read, or -1 after a read error.
int64_t read_fully(KRResource* resource, unsigned char* buffer, uint64_t n) {
  uint64_t total = 0;
  while (total < n) {
    int chunk = static_cast<int>(std::min<uint64_t>(n - total, 1 << 30));
    int count = krReadResource(resource, buffer + total, chunk);
    if (count < 0) return -1;
    if (count == 0) break;
    total += static_cast<uint64_t>(count);
  }
  return static_cast<int64_t>(total);
}

ALenum wav_format(uint32_t channels, uint32_t bits) {
  if (bits == 16) return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  return channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
}

void log_short_read(const char* path, int64_t count) {
  krLog("Unable to read all bytes in %s: %s", path, count < 0 ? strerror(errno) : "end of file reached");
}

bool read_wav_data(KRResource* resource, const char* path, KRSoundData* out) {
  // A file cut inside the size field would otherwise pass as an empty sound.
  bool complete = false;
  uint32_t size = read_le(resource, 4, &complete);
  if (!complete) {
    log_short_read(path, 0);
    return false;
  }
  uint64_t available = std::min<uint64_t>(size, bytes_left(resource));
  unsigned char* data = static_cast<unsigned char*>(malloc(available > 0 ? available : 1));
  if (!data) {
    krLog("Not enough memory for the %u data bytes of %s", size, path);
    return false;
  }
  out->bytes = data;
  int64_t count = read_fully(resource, data, available);
  if (count < static_cast<int64_t>(size)) {
    log_short_read(path, count);
    return false;
  }
  unsigned char extra;
  if (krReadResource(resource, &extra, 1) == 1) {
    krLog("Extra bytes at end of %s", path);
    return false;
  }
  if (size > INT_MAX) {
    krLog("Data chunk of %u bytes in %s is too large for one buffer", size, path);
    return false;
  }
  out->size = static_cast<int>(size);
  return true;
}

bool read_wav(KRResource* resource, const char* path, KRSoundData* out) {
  if (!read_id(resource).is("RIFF")) {
    krLog("RIFF chunk id not found in %s", path);
    return false;
  }
  read_le(resource, 4);
  if (!read_id(resource).is("WAVE")) {
    krLog("WAVE format id not found in %s", path);
    return false;
  }
  if (!read_id(resource).is("fmt ")) {
    krLog("fmt chunk id not found in %s", path);
    return false;
  }
  if (read_le(resource, 4) != 16) {
    krLog("fmt chunk size is not 16");
    return false;
  }
  if (read_le(resource, 2) != 1) {
    krLog("Format id should be 1 for PCM");
    return false;
  }
  uint32_t channels = read_le(resource, 2);
  if (channels != 1 && channels != 2) {
    krLog("Unsupported number of channels: %d in %s", static_cast<int>(channels), path);
    return false;
  }
  uint32_t rate = read_le(resource, 4);
  read_le(resource, 4);  // byte rate
  read_le(resource, 2);  // block alignment
  uint32_t bits = read_le(resource, 2);
  if (bits != 16 && bits != 8) {
    krLog("Unsupported bits per sample %d in %s", static_cast<int>(bits), path);
    return false;
  }
  ChunkId id = read_id(resource);
  if (id.is("LIST")) {
    uint32_t list_size = read_le(resource, 4);
    fseek(resource->file, static_cast<long>(list_size), SEEK_CUR);
    id = read_id(resource);
  }
  if (!id.is("data")) {
    krLog("Data chunk not found in %s (found %s instead)", path, id.text);
    return false;
  }
  if (!read_wav_data(resource, path, out)) return false;
  out->format = wav_format(channels, bits);
  // OpenAL takes the rate as a signed int; a larger one is refused there.
  out->frequency = static_cast<int>(std::min<uint32_t>(rate, INT_MAX));
  return true;
}

}  // namespace

bool krReadSoundFile(const char* path, KRSoundData* out) {
  size_t length = strlen(path);
  if (length < 5) {
    krLog("Filename %s too short", path);
    return false;
  }
  const char* extension = path + length - 4;
  bool ogg = strcmp(extension, ".ogg") == 0;
  if (!ogg && strcmp(extension, ".wav") != 0) {
    krLog("Unrecognised audio file extension: %s", path);
    return false;
  }
  KRResource* resource = krOpenResource(path);
  if (!resource) {
    krLog("Unable to open resource %s", path);
    return false;
  }
  OpenResource open(resource);
  return ogg ? read_ogg(resource, path, out) : read_wav(resource, path, out);
}
