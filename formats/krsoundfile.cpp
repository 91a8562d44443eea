// Choosing the reader of a sound file by its extension; Ogg Vorbis files are
// checked for damage, then decoded whole with libvorbisfile.
#include "formats/krsoundfile.h"

#include <cstring>

#include "base/krresource.h"
#include "base/krutil.h"
#include "formats/kroggpages.h"
#include "formats/krvorbis.h"
#include "formats/krwav.h"

namespace {

// Closes the resource whichever way a reader leaves.
class OpenResource {
 public:
  explicit OpenResource(KRResource* resource) : resource_(resource) {}
  ~OpenResource() { krCloseResource(resource_); }
  // A copy would close the same resource a second time.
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
  // A failed read takes the same exit as a file with no usable pages; free accepts the null
  // pointer.
  int pages = file ? krOggPagesLength(file, size) : 0;
  if (pages == 0) {
    free(file);
    krLog("Unable to decode vorbis file %s", path);
    return false;
  }
  // Only the length reported by the page check is decoded, which may be less than size.
  bool decoded = krDecodeVorbis(file, static_cast<size_t>(pages), path, out);
  // The decoder reads from this memory, so it is released only after decoding ends; the samples in
  // out have their own allocation.
  free(file);
  return decoded;
}

}  // namespace

bool krReadSoundFile(const char* path, KRSoundData* out) {
  size_t length = strlen(path);
  // Four characters of extension need at least one before them: "a.ogg" passes, ".ogg" does not.
  // This also keeps the pointer below inside the path.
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
  // Created after the null check, and destroyed only once the reader has returned.
  OpenResource open(resource);
  return ogg ? read_ogg(resource, path, out) : krReadWav(resource, path, out);
}
