// The WAV reader: the whole file read once, its RIFF chunks walked as RIFF
// defines them (each chunk padded to an even size), the fmt and data chunks
// taken wherever they stand and everything else skipped.
#include "formats/krwav.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/krutil.h"

namespace {

// --- the file as bytes ---

struct Span {
  const unsigned char* at = nullptr;
  size_t size = 0;
};

uint32_t le(const unsigned char* bytes, int n) {
  uint32_t value = 0;
  for (int i = n - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

bool is_id(const unsigned char* bytes, const char* id) { return memcmp(bytes, id, 4) == 0; }

// Chunk ids are four printable ASCII characters.
bool looks_like_id(Span file, size_t at) {
  if (at > file.size || file.size - at < 4) return false;
  return std::all_of(file.at + at, file.at + at + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

// Writers that stream (and so cannot go back to fill in sizes) leave these:
// most 0xFFFFFFFF (or 0), sox the most it could write.
const uint32_t kUnknownSize = 0xFFFFFFFF;
const uint32_t kSoxUnknownSize = 0x7FFFF000;

// --- the fmt chunk ---

const uint32_t kFormatPcm = 1;
const uint32_t kFormatFloat = 3;
const uint32_t kFormatExtensible = 0xFFFE;
const size_t kPlainFmtSize = 16;
const size_t kExtensibleFmtSize = 40;

// The sub-format of an extensible file is a GUID whose first two bytes are
// the plain format id; the other fourteen are the same for PCM and float.
const unsigned char kSubFormatSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct WavFormat {
  bool is_float = false;
  uint32_t channels = 0;
  uint32_t rate = 0;
  uint32_t bits = 0;  // per sample as stored (an extensible file's container size)
  size_t frame_size() const { return channels * (bits / 8); }
};

// The plain format id an extensible fmt chunk names, or 0 when its
// sub-format is neither PCM nor float. The valid bits and speaker positions
// before the GUID do not matter: samples are stored left-justified, so the
// container size is what counts.
uint32_t extensible_sub_format(const unsigned char* fmt) {
  const unsigned char* guid = fmt + 24;
  uint32_t id = le(guid, 2);
  bool known = memcmp(guid + 2, kSubFormatSuffix, sizeof kSubFormatSuffix) == 0;
  return known && (id == kFormatPcm || id == kFormatFloat) ? id : 0;
}

bool bits_supported(const WavFormat& format) {
  if (format.is_float) return format.bits == 32;
  return format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32;
}

// Any size from 16 on: what follows the 16 plain bytes is an extension the
// reader needs only for the extensible form.
bool read_fmt(Span fmt, const char* path, WavFormat* format) {
  if (fmt.size < kPlainFmtSize) {
    krLog("fmt chunk of %zu bytes in %s is too short: it needs 16 at least", fmt.size, path);
    return false;
  }
  uint32_t tag = le(fmt.at, 2);
  format->channels = le(fmt.at + 2, 2);
  format->rate = le(fmt.at + 4, 4);
  format->bits = le(fmt.at + 14, 2);
  if (tag == kFormatExtensible && fmt.size >= kExtensibleFmtSize) {
    tag = extensible_sub_format(fmt.at);
    if (tag == 0) {
      krLog("WAVE_FORMAT_EXTENSIBLE sub-format is neither PCM nor float in %s", path);
      return false;
    }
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
  if (format->rate == 0) {
    krLog("Sample rate of 0 in %s", path);
    return false;
  }
  return true;
}

// --- the chunk walk ---

struct Chunks {
  Span fmt;
  Span data;
  bool has_fmt = false;
  bool has_data = false;
};

void log_cut(const char* path) { krLog("Unable to read all bytes in %s: end of file reached", path); }

// A data size the writer never filled in: all bytes to the end of the file
// are the data. 0xFFFFFFFF always; sox's value when the file ends before
// it; 0 when the RIFF size was not filled in either (0, 0xFFFFFFFF, or
// ending before this chunk's payload).
bool data_runs_to_end(uint32_t size, uint32_t riff_size, size_t payload_at, size_t left) {
  if (size == kUnknownSize || (size == kSoxUnknownSize && left < size)) return true;
  if (size != 0) return false;
  return riff_size == 0 || riff_size == kUnknownSize || static_cast<uint64_t>(riff_size) + 8 <= payload_at;
}

// The first fmt and the first data chunk, in either order; every other
// chunk, before, between or after them, is skipped.
bool walk_chunks(Span file, const char* path, Chunks* out) {
  if (file.size < 12 || !is_id(file.at, "RIFF")) {
    krLog("RIFF chunk id not found in %s", path);
    return false;
  }
  if (!is_id(file.at + 8, "WAVE")) {
    krLog("WAVE format id not found in %s", path);
    return false;
  }
  uint32_t riff_size = le(file.at + 4, 4);
  size_t at = 12;
  while (file.size - at >= 8) {
    const unsigned char* header = file.at + at;
    uint32_t size = le(header + 4, 4);
    size_t payload_at = at + 8;
    size_t left = file.size - payload_at;
    bool is_data = is_id(header, "data");
    if (is_data && !out->has_data && data_runs_to_end(size, riff_size, payload_at, left)) {
      size = static_cast<uint32_t>(std::min<size_t>(left, UINT32_MAX));
    }
    if (size > left) {
      // A chunk cut short after both are found only loses metadata.
      if (out->has_fmt && out->has_data) return true;
      log_cut(path);
      return false;
    }
    Span payload{file.at + payload_at, size};
    if (is_data && !out->has_data) {
      out->data = payload;
      out->has_data = true;
    } else if (is_id(header, "fmt ") && !out->has_fmt) {
      out->fmt = payload;
      out->has_fmt = true;
    }
    at = payload_at + size;
    // RIFF pads an odd-sized chunk to an even size; some writers leave the
    // pad byte out, which shows when only the unpadded offset holds an id.
    if (size & 1 && !(looks_like_id(file, at) && !looks_like_id(file, at + 1))) ++at;
    if (at > file.size) break;  // the pad byte of the last chunk left out
  }
  if (!out->has_fmt) {
    krLog("fmt chunk id not found in %s", path);
    return false;
  }
  if (!out->has_data) {
    krLog("Data chunk not found in %s", path);
    return false;
  }
  return true;
}

// --- samples OpenAL cannot take, made 16-bit ---

// The high 16 bits of a little-endian integer sample of n bytes.
int16_t high_bits(const unsigned char* sample, int n) {
  return static_cast<int16_t>(sample[n - 2] | sample[n - 1] << 8);
}

int16_t from_float(const unsigned char* sample) {
  uint32_t word = le(sample, 4);
  float value;
  memcpy(&value, &word, sizeof value);
  if (std::isnan(value)) return 0;
  return static_cast<int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767));
}

// In place: each 16-bit result is written at or before the sample it comes
// from.
void convert_to_16_bit(const WavFormat& format, unsigned char* bytes, size_t* size) {
  int n = static_cast<int>(format.bits / 8);
  size_t samples = *size / static_cast<size_t>(n);
  for (size_t i = 0; i < samples; ++i) {
    const unsigned char* sample = bytes + i * static_cast<size_t>(n);
    int16_t value = format.is_float ? from_float(sample) : high_bits(sample, n);
    bytes[2 * i] = static_cast<unsigned char>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  }
  *size = samples * 2;
}

KRSoundFormat sound_format(uint32_t channels, bool eight_bit) {
  if (eight_bit) return channels == 1 ? KR_SOUND_MONO8 : KR_SOUND_STEREO8;
  return channels == 1 ? KR_SOUND_MONO16 : KR_SOUND_STEREO16;
}

// Moves the whole frames of the data to the start of the file's buffer,
// made 16-bit where OpenAL needs it, and hands the buffer to out.
bool take_samples(unsigned char* file, const WavFormat& format, Span data, const char* path, KRSoundData* out) {
  size_t size = data.size - data.size % format.frame_size();
  if (size > INT_MAX) {
    krLog("Data chunk of %zu bytes in %s is too large for one buffer", size, path);
    return false;
  }
  memmove(file, data.at, size);
  bool as_is = !format.is_float && format.bits <= 16;
  if (!as_is) convert_to_16_bit(format, file, &size);
  // Giving back what the file's other chunks took; a failure keeps it all.
  void* fitted = realloc(file, std::max<size_t>(size, 1));
  out->bytes = fitted ? fitted : file;
  out->size = static_cast<int>(size);
  out->format = sound_format(format.channels, as_is && format.bits == 8);
  // OpenAL takes the rate as a signed int; a larger one is refused there.
  out->frequency = static_cast<int>(std::min<uint32_t>(format.rate, INT_MAX));
  return true;
}

}  // namespace

bool krReadWav(KRResource* resource, const char* path, KRSoundData* out) {
  int size = 0;
  auto* file = static_cast<unsigned char*>(krReadResourceAll(resource, &size));
  if (!file) {
    krLog("Unable to read all bytes in %s: %s", path, strerror(errno));
    return false;
  }
  Chunks chunks;
  WavFormat format;
  if (!walk_chunks({file, static_cast<size_t>(size)}, path, &chunks) || !read_fmt(chunks.fmt, path, &format) ||
      !take_samples(file, format, chunks.data, path, out)) {
    free(file);
    return false;
  }
  return true;
}
