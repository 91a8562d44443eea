#include "formats/krwav.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include <sys/stat.h>

#include "base/krutil.h"

namespace {

// --- reading ---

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

void skip(KRResource* resource, uint32_t bytes) { fseek(resource->file, static_cast<long>(bytes), SEEK_CUR); }

// --- the fmt chunk ---

const uint32_t kFormatPcm = 1;
const uint32_t kFormatFloat = 3;
const uint32_t kFormatExtensible = 0xFFFE;

// The sub-format of an extensible file is a GUID whose first two bytes are
// the plain format id; the other fourteen are the same for PCM and float.
const unsigned char kSubFormatSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct WavFormat {
  bool is_float = false;
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t bits = 0;  // per sample as stored (an extensible file's container size)
};

// The plain format id behind an extensible fmt chunk's tail, or 0 when its
// sub-format is neither PCM nor float.
uint32_t extensible_sub_format(KRResource* resource) {
  read_le(resource, 2);  // valid bits: samples are stored left-justified, so the container size is what counts
  read_le(resource, 4);  // speaker positions
  unsigned char guid[16] = {};
  krReadResource(resource, guid, 16);
  uint32_t id = guid[0] | guid[1] << 8;
  bool known = memcmp(guid + 2, kSubFormatSuffix, sizeof kSubFormatSuffix) == 0;
  return known && (id == kFormatPcm || id == kFormatFloat) ? id : 0;
}

bool bits_supported(const WavFormat& format) {
  if (format.is_float) return format.bits == 32;
  return format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32;
}

bool read_fmt(KRResource* resource, const char* path, WavFormat* format) {
  uint32_t size = read_le(resource, 4);
  if (size != 16 && size != 18 && size != 40) {
    krLog("fmt chunk size is not 16, 18 or 40 in %s", path);
    return false;
  }
  uint32_t tag = read_le(resource, 2);
  format->channels = read_le(resource, 2);
  format->rate = read_le(resource, 4);
  read_le(resource, 4);  // byte rate
  read_le(resource, 2);  // block alignment
  format->bits = read_le(resource, 2);
  if (size > 16) read_le(resource, 2);  // the size of what follows, known from the chunk size
  if (tag == kFormatExtensible && size == 40) {
    tag = extensible_sub_format(resource);
    if (tag == 0) {
      krLog("WAVE_FORMAT_EXTENSIBLE sub-format is neither PCM nor float in %s", path);
      return false;
    }
  } else if (size == 40) {
    skip(resource, 22);
  }
  if (tag != kFormatPcm && tag != kFormatFloat) {
    krLog("Format id should be 1 for PCM, 3 for float or 0xFFFE for extensible; found %u in %s", tag, path);
    return false;
  }
  format->is_float = tag == kFormatFloat;
  if (format->channels != 1 && format->channels != 2) {
    krLog("Unsupported number of channels: %d in %s", static_cast<int>(format->channels), path);
    return false;
  }
  if (!bits_supported(*format)) {
    krLog("Unsupported bits per sample %d in %s", static_cast<int>(format->bits), path);
    return false;
  }
  return true;
}

// --- chunks before the data ---

// Reads past the chunks writers put between fmt and data, each at most once,
// to the id of the data chunk; false, logged, on any other chunk.
bool find_data(KRResource* resource, const char* path) {
  struct Skippable {
    const char* id;
    bool seen;
  } skippable[] = {{"LIST", false}, {"fact", false}, {"PEAK", false}};
  for (ChunkId id = read_id(resource);; id = read_id(resource)) {
    if (id.is("data")) return true;
    auto* chunk = std::find_if(std::begin(skippable), std::end(skippable),
                               [&](const Skippable& s) { return id.is(s.id) && !s.seen; });
    if (chunk == std::end(skippable)) {
      krLog("Data chunk not found in %s (found %s instead)", path, id.text);
      return false;
    }
    chunk->seen = true;
    skip(resource, read_le(resource, 4));
  }
}

// --- the data chunk ---

void log_short_read(const char* path, int64_t count) {
  krLog("Unable to read all bytes in %s: %s", path, count < 0 ? strerror(errno) : "end of file reached");
}

bool read_data(KRResource* resource, const char* path, KRSoundData* out) {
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

// --- samples OpenAL cannot take, made 16-bit ---

// The high 16 bits of a little-endian integer sample of n bytes.
int16_t high_bits(const unsigned char* sample, int n) {
  return static_cast<int16_t>(sample[n - 2] | sample[n - 1] << 8);
}

int16_t from_float(const unsigned char* sample) {
  uint32_t word = sample[0] | sample[1] << 8 | sample[2] << 16 | static_cast<uint32_t>(sample[3]) << 24;
  float value;
  memcpy(&value, &word, sizeof value);
  if (std::isnan(value)) return 0;
  return static_cast<int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767));
}

// In place: each 16-bit result is written at or before the sample it comes
// from. A trailing part of a frame is dropped.
void convert_to_16_bit(const WavFormat& format, KRSoundData* out) {
  auto* bytes = static_cast<unsigned char*>(out->bytes);
  int n = static_cast<int>(format.bits / 8);
  int samples = out->size / (n * static_cast<int>(format.channels)) * static_cast<int>(format.channels);
  for (int i = 0; i < samples; ++i) {
    const unsigned char* sample = bytes + static_cast<size_t>(i) * n;
    int16_t value = format.is_float ? from_float(sample) : high_bits(sample, n);
    bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  }
  out->size = samples * 2;
}

KRSoundFormat sound_format(uint32_t channels, bool eight_bit) {
  if (eight_bit) return channels == 1 ? KR_SOUND_MONO8 : KR_SOUND_STEREO8;
  return channels == 1 ? KR_SOUND_MONO16 : KR_SOUND_STEREO16;
}

}  // namespace

bool krReadWav(KRResource* resource, const char* path, KRSoundData* out) {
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
  WavFormat format;
  if (!read_fmt(resource, path, &format) || !find_data(resource, path) || !read_data(resource, path, out)) {
    return false;
  }
  bool as_is = !format.is_float && format.bits <= 16;
  if (!as_is) convert_to_16_bit(format, out);
  out->format = sound_format(format.channels, as_is && format.bits == 8);
  // OpenAL takes the rate as a signed int; a larger one is refused there.
  out->frequency = static_cast<int>(std::min<uint32_t>(format.rate, INT_MAX));
  return true;
}
