#include "formats/krvorbis.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include "base/krutil.h"

namespace {

// --- the file in memory, seen through libvorbisfile's callbacks ---

struct MemoryFile {
  const unsigned char* data;
  size_t size;
  size_t at = 0;
};

size_t read_memory(void* buffer, size_t item_size, size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  if (item_size == 0) return 0;
  size_t items = std::min(count, (file->size - file->at) / item_size);
  memcpy(buffer, file->data + file->at, items * item_size);
  file->at += items * item_size;
  return items;
}

int seek_memory(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file->at)
                                                                 : static_cast<ogg_int64_t>(file->size);
  if (offset < -base || offset > static_cast<ogg_int64_t>(file->size) - base) return -1;
  file->at = static_cast<size_t>(base + offset);
  return 0;
}

long tell_memory(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->at); }

const ov_callbacks kMemoryCallbacks = {read_memory, seek_memory, nullptr, tell_memory};

// Clears the decoder whichever way decoding leaves.
class OpenVorbis {
 public:
  OpenVorbis(const unsigned char* data, size_t size) : memory_{data, size} {
    open_ = ov_open_callbacks(&memory_, &file_, nullptr, 0, kMemoryCallbacks) == 0;
  }
  ~OpenVorbis() {
    if (open_) ov_clear(&file_);
  }
  OpenVorbis(const OpenVorbis&) = delete;
  OpenVorbis& operator=(const OpenVorbis&) = delete;
  bool open() const { return open_; }
  OggVorbis_File* get() { return &file_; }

 private:
  MemoryFile memory_;
  OggVorbis_File file_;
  bool open_;
};

// The channel count and rate shared by every chained stream; false when
// they differ, since one buffer has one shape.
bool stream_shape(OggVorbis_File* file, int* channels, long* rate) {
  vorbis_info* first = ov_info(file, 0);
  if (!first) return false;
  for (long link = 1; link < ov_streams(file); ++link) {
    vorbis_info* info = ov_info(file, static_cast<int>(link));
    if (!info || info->channels != first->channels || info->rate != first->rate) return false;
  }
  *channels = first->channels;
  *rate = first->rate;
  return true;
}

// Fills up to size bytes with 16-bit native-endian samples; the count
// written, or -1 when the stream is damaged.
int64_t decode_into(OggVorbis_File* file, char* samples, int64_t size) {
  const int big_endian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  int64_t at = 0;
  while (at < size) {
    int link = 0;
    int want = static_cast<int>(std::min<int64_t>(size - at, 1 << 16));
    long count = ov_read(file, samples + at, want, big_endian, 2, 1, &link);
    if (count < 0) return -1;
    if (count == 0) break;
    at += count;
  }
  return at;
}

// --- the headers of every stream, read before libvorbisfile opens the file ---

// The three header packets of one logical stream, read as they arrive.
class StreamHeaders {
 public:
  explicit StreamHeaders(int serial) {
    ogg_stream_init(&stream_, serial);
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  ~StreamHeaders() {
    ogg_stream_clear(&stream_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  StreamHeaders(const StreamHeaders&) = delete;
  StreamHeaders& operator=(const StreamHeaders&) = delete;

  // False once a packet of the stream's first three is not a Vorbis header.
  bool take(ogg_page* page) {
    if (complete()) return true;
    if (ogg_stream_pagein(&stream_, page) != 0) return false;
    ogg_packet packet;
    while (!complete()) {
      int got = ogg_stream_packetout(&stream_, &packet);
      if (got == 0) return true;
      if (got < 0 || vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) return false;
      ++headers_;
    }
    return true;
  }
  bool complete() const { return headers_ == 3; }

 private:
  ogg_stream_state stream_;
  vorbis_info info_;
  vorbis_comment comment_;
  int headers_ = 0;
};

// Whether every logical stream (each link of a chained file) begins with
// its three Vorbis headers. libvorbisfile loses memory when a later link's
// headers fail (its _bisect_forward_serialno returns without freeing), so
// such a file is refused before libvorbisfile sees it.
bool every_stream_has_vorbis_headers(const unsigned char* data, size_t size) {
  std::map<int, std::unique_ptr<StreamHeaders>> streams;
  for (size_t at = 0; at + 27 <= size;) {
    unsigned char* header = const_cast<unsigned char*>(data + at);
    size_t header_size = 27 + header[26];
    if (header_size > size - at) return false;
    size_t body_size = 0;
    for (int i = 0; i < header[26]; ++i) body_size += header[27 + i];
    if (body_size > size - at - header_size) return false;
    ogg_page page = {header, static_cast<long>(header_size), header + header_size, static_cast<long>(body_size)};
    int serial = ogg_page_serialno(&page);
    auto found = streams.find(serial);
    if (ogg_page_bos(&page) && found == streams.end()) {
      found = streams.emplace(serial, std::make_unique<StreamHeaders>(serial)).first;
    }
    if (found != streams.end() && !found->second->take(&page)) return false;
    at += header_size + body_size;
  }
  return !streams.empty() && std::all_of(streams.begin(), streams.end(),
                                         [](const auto& stream) { return stream.second->complete(); });
}

}  // namespace

bool krDecodeVorbis(const unsigned char* data, size_t size, const char* path, KRSoundData* out) {
  if (!every_stream_has_vorbis_headers(data, size)) {
    krLog("Unable to decode vorbis file %s", path);
    return false;
  }
  OpenVorbis vorbis(data, size);
  int channels = 0;
  long rate = 0;
  ogg_int64_t frames = vorbis.open() ? ov_pcm_total(vorbis.get(), -1) : 0;
  if (frames <= 0 || !stream_shape(vorbis.get(), &channels, &rate) || channels < 1 || rate <= 0) {
    krLog("Unable to decode vorbis file %s", path);
    return false;
  }
  // OpenAL's core formats stop at stereo; more channels read as stereo would
  // play as noise.
  if (channels > 2) {
    krLog("Unsupported number of channels: %d in %s", channels, path);
    return false;
  }
  // The frame count comes from the file's last page and may be a lie: it is
  // checked before anything is allocated.
  if (frames > kKRMaxDecodedSampleBytes / 2 / channels) {
    krLog("Vorbis file %s is too long: it would decode to %lld bytes, over the limit of %d bytes for one sample",
          path, static_cast<long long>(frames) * 2 * channels, kKRMaxDecodedSampleBytes);
    return false;
  }
  int64_t capacity = static_cast<int64_t>(frames) * 2 * channels;
  char* samples = static_cast<char*>(malloc(static_cast<size_t>(capacity)));
  if (!samples) {
    krLog("Not enough memory to decode vorbis file %s", path);
    return false;
  }
  out->bytes = samples;
  // Opening a chained file can leave the decoder on its last stream.
  int64_t decoded = ov_pcm_seek(vorbis.get(), 0) == 0 ? decode_into(vorbis.get(), samples, capacity) : -1;
  if (decoded <= 0) {
    krLog("Unable to decode vorbis file %s", path);
    return false;
  }
  out->format = channels == 1 ? KR_SOUND_MONO16 : KR_SOUND_STEREO16;
  out->frequency = static_cast<int>(std::min<long>(rate, INT_MAX));
  out->size = static_cast<int>(decoded - decoded % (2 * channels));
  return true;
}
