/*
 * Checks krReadSoundFile, which turns a WAV or Ogg Vorbis file into a format, a rate and a block
 * of sample bytes, without going through Lua or playing anything. Tests build a file's bytes in
 * memory or take a fixture, write them to a temporary directory, decode them, and compare the
 * shape, the samples and the log. Two rules run through the cases: a file that loads logs nothing,
 * and a refused one logs exactly one line that names its path. The Ogg helpers split a file into
 * pages so that a page can be dropped or altered and the rest put together again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ogg/ogg.h>

#include "audio_test.h"
#include "formats/krsoundfile.h"
#include "support/log_capture.h"
#include "support/ogg_tone.h"
#include "support/temp_dir.h"
#include "wav_fixture.h"

namespace {

// A copy of what a read produced, kept apart from the KRSoundData, which is gone when read_path
// returns.
struct Decoded {
  bool ok = false;
  ALenum format = 0;
  int frequency = 0;
  int size = 0;
  std::vector<int16_t> samples;  // when the format is 16-bit
  std::vector<std::string> log;
};

// A file that decodes cleanly, and what it must decode to.
struct DecodedShape {
  const char* name;
  std::string bytes;
  ALenum format;
  int frequency;
  int size;
};

class SoundFileTest : public testing::Test {
 protected:
  // The extension in the file name matters: the reader picks its decoder by it, not by the
  // content. Using a name again replaces the earlier file, which the loops over cases rely on.
  Decoded read(const std::string& file, const std::string& bytes) {
    return read_path(dir.write(file, bytes));
  }
  Decoded read_path(const std::string& path) {
    LogCapture log;
    KRSoundData data;
    Decoded out;
    out.ok = krReadSoundFile(path.c_str(), &data);
    // Copied even after a failure, so look at ok before trusting these.
    out.format = data.format;
    out.frequency = data.frequency;
    out.size = data.size;
    if (out.ok && (data.format == AL_FORMAT_MONO16 || data.format == AL_FORMAT_STEREO16)) {
      const auto* bytes = static_cast<const unsigned char*>(data.bytes);
      // Puts 16-bit values together low byte first: the bytes 0x34 0x12 give 0x1234, and 0x00 0x80
      // give -32768. For other formats the samples stay empty and only the size can be compared.
      for (int i = 0; i + 1 < data.size; i += 2) out.samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    }
    out.log = log.captured();
    return out;
  }
  // The case name goes into each message because the callers loop over tables, where a line number
  // alone would not tell the cases apart.
  void expect_decoded(const std::string& file, const DecodedShape& c) {
    Decoded d = read(file, c.bytes);
    EXPECT_TRUE(d.ok) << c.name;
    EXPECT_EQ(d.format, c.format) << c.name;
    EXPECT_EQ(d.frequency, c.frequency) << c.name;
    EXPECT_EQ(d.size, c.size) << c.name;
    EXPECT_TRUE(d.log.empty()) << c.name << ": " << testing::PrintToString(d.log);
  }

  TempDir dir;
};

std::string with_data(WavLayout layout, const std::string& data) {
  // The layout is passed by value, so the caller's copy keeps its own data and can be used for
  // further cases.
  layout.data = data;
  return layout.bytes();
}

WavLayout shaped(uint32_t channels, uint32_t bits, uint32_t rate = 8000) {
  WavLayout layout;
  layout.channels = channels;
  layout.bits = bits;
  layout.rate = rate;
  return layout;
}

// The pages of an Ogg file, each header and body as they stand in the file.
std::vector<std::string> ogg_pages(const std::string& file) {
  std::vector<std::string> pages;
  // A page header has 27 fixed bytes, the last of which counts the segments; one length byte for
  // each segment follows, then the body. With two segments of 255 and 10 bytes the page takes 27 +
  // 2 + 265 = 294 bytes. The input must start at a page, as nothing here looks for the OggS mark.
  for (size_t at = 0; at + 27 <= file.size();) {
    size_t segments = static_cast<unsigned char>(file[at + 26]);
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(file[at + 27 + i]);
    pages.push_back(file.substr(at, size));
    at += size;
  }
  return pages;
}

// Past the three header packets, so the gap falls inside the audio.
std::vector<std::string> without_middle_page(std::vector<std::string> pages) {
  EXPECT_GE(pages.size(), 5u);
  // Of 5 pages this drops index 3 and keeps the last, so the stream still ends properly and only
  // the gap in the middle can give it away.
  pages.erase(pages.begin() + static_cast<long>(pages.size() / 2 + 1));
  return pages;
}

std::string joined(const std::vector<std::string>& pages) {
  std::string out;
  for (const std::string& page : pages) out += page;
  return out;
}

// The file with its last page claiming a stream of the given length, with
// a valid checksum, so that only the length tells it apart.
std::string claiming_frames(const std::string& file, int64_t frames) {
  std::vector<std::string> pages = ogg_pages(file);
  // A reference, so the changes below land in the pages that are joined at the end.
  std::string& last = pages.back();
  // Bytes 6 to 13 of a page header hold the granule position, low byte first; on the last page of
  // a Vorbis stream it is the total number of frames. A count of 0x0102 is stored as 02 01 and six
  // zeros.
  for (int i = 0; i < 8; ++i) last[6 + i] = static_cast<char>((frames >> (8 * i)) & 0xFF);
  size_t header = 27 + static_cast<unsigned char>(last[26]);
  // The page points into the string itself, header and body, so the checksum is written straight
  // into it.
  ogg_page page = {reinterpret_cast<unsigned char*>(&last[0]), static_cast<long>(header),
                   reinterpret_cast<unsigned char*>(&last[header]), static_cast<long>(last.size() - header)};
  // This has to follow the new length: the checksum covers the header, and a stale one would get
  // the page rejected as damaged before its length counted.
  ogg_page_checksum_set(&page);
  return joined(pages);
}

}  // namespace

TEST_F(SoundFileTest, PcmWavFilesOfEveryShapeGiveTheirFormat) {
  // The length is given because the text has zero bytes in it, at which a plain literal would end.
  const std::string info("INFOISFT\x04\0\0\0test", 16);
  // 10 mono frames of 2 bytes, the reason most cases below expect a size of 20.
  const std::string tone = sine_pcm16(10, 1, 440, 8000);
  auto with_chunks = [&](std::vector<std::string> before, std::vector<std::string> after) {
    WavLayout layout = shaped(1, 16);
    layout.before = std::move(before);
    layout.after = std::move(after);
    layout.data = tone;
    return layout.bytes();
  };
  auto with_fmt_size = [&](size_t size) {
    WavLayout layout = shaped(1, 16);
    // A fmt chunk has 16 basic bytes, then a 2-byte count of extra bytes, then those bytes. For a
    // size of 20 that is 16 + 2 + 2, for 40 it is 16 + 2 + 22. The size must be at least 18, or
    // the unsigned subtraction wraps.
    layout.fmt_extra = le(static_cast<uint32_t>(size - 18), 2) + std::string(size - 18, '\x55');
    layout.data = tone;
    return layout.bytes();
  };
  const std::string valid = with_data(shaped(1, 16), tone);
  // The pieces of a plain file: 12 bytes of RIFF header, a fmt chunk of 8 + 16 bytes, and the data
  // chunk from byte 36 on.
  const std::string riff = valid.substr(0, 12), fmt = valid.substr(12, 24), data = valid.substr(36);
  // What writers that cannot seek back leave in the sizes.
  auto streamed = [&](uint32_t riff_size, uint32_t data_size) {
    return "RIFF" + le(riff_size, 4) + "WAVE" + fmt + "data" + le(data_size, 4) + tone;
  };
  // The sizes are what remains after whole frames are counted: 42 bytes of 16-bit stereo give 40,
  // and 11 bytes of 8-bit stereo give 10. A data size of 0 has two meanings here: with a RIFF size
  // of 0 as well, the data runs to the end of the file and gives 20 bytes, while an empty data
  // chunk followed by a LIST gives 0 and must not take the LIST for sound.
  const DecodedShape cases[] = {
      {"mono 16", with_data(shaped(1, 16), sine_pcm16(100, 1, 440, 8000)), AL_FORMAT_MONO16, 8000, 200},
      {"stereo 16", with_data(shaped(2, 16, 22050), sine_pcm16(100, 2, 440, 22050)), AL_FORMAT_STEREO16, 22050,
       400},
      {"mono 8", with_data(shaped(1, 8), std::string(50, '\x80')), AL_FORMAT_MONO8, 8000, 50},
      {"stereo 8", with_data(shaped(2, 8, 11025), std::string(60, '\x80')), AL_FORMAT_STEREO8, 11025, 60},
      {"odd-length 8-bit data and its pad byte", with_data(shaped(1, 8), std::string(101, '\x80')),
       AL_FORMAT_MONO8, 8000, 101},
      {"no data bytes", with_data(shaped(1, 16), ""), AL_FORMAT_MONO16, 8000, 0},
      {"one LIST chunk skipped", with_chunks({riff_chunk("LIST", info)}, {}), AL_FORMAT_MONO16, 8000, 20},
      {"odd-sized LIST and its pad byte", with_chunks({riff_chunk("LIST", "INFOx")}, {}), AL_FORMAT_MONO16, 8000,
       20},
      {"odd-sized LIST without its pad byte", with_chunks({unpadded_chunk("LIST", "INFOx")}, {}), AL_FORMAT_MONO16,
       8000, 20},
      {"bext, cue, a second LIST and two fact chunks before the data",
       with_chunks({riff_chunk("bext", std::string(602, ' ')), riff_chunk("cue ", le(0, 4)),
                    riff_chunk("LIST", "INFO"), riff_chunk("LIST", info), riff_chunk("fact", le(10, 4)),
                    riff_chunk("fact", le(10, 4))},
                   {}),
       AL_FORMAT_MONO16, 8000, 20},
      {"LIST, id3, fact, smpl and cue after the data",
       with_chunks({}, {riff_chunk("LIST", info), riff_chunk("id3 ", "ID3\x03xyz"), riff_chunk("fact", le(10, 4)),
                        riff_chunk("smpl", std::string(36, '\0')), riff_chunk("cue ", le(0, 4))}),
       AL_FORMAT_MONO16, 8000, 20},
      {"JUNK before fmt", riff + riff_chunk("JUNK", std::string(28, '\0')) + fmt + data, AL_FORMAT_MONO16, 8000, 20},
      {"fmt after the data", riff + data + fmt, AL_FORMAT_MONO16, 8000, 20},
      {"a stray byte after the data", valid + "x", AL_FORMAT_MONO16, 8000, 20},
      {"a metadata chunk cut short after the data", valid + "LIST" + le(100, 4) + "INFO", AL_FORMAT_MONO16, 8000,
       20},
      {"20-byte fmt chunk", with_fmt_size(20), AL_FORMAT_MONO16, 8000, 20},
      {"40-byte fmt chunk of plain PCM", with_fmt_size(40), AL_FORMAT_MONO16, 8000, 20},
      {"sizes of 0xFFFFFFFF", streamed(0xFFFFFFFF, 0xFFFFFFFF), AL_FORMAT_MONO16, 8000, 20},
      {"sizes of 0", streamed(0, 0), AL_FORMAT_MONO16, 8000, 20},
      {"a data size of 0xFFFFFFFF in a sized file", streamed(static_cast<uint32_t>(valid.size() - 8), 0xFFFFFFFF),
       AL_FORMAT_MONO16, 8000, 20},
      {"an empty data chunk with a chunk after it",
       with_data([&] { WavLayout l = shaped(1, 16); l.after = {riff_chunk("LIST", info)}; return l; }(), ""),
       AL_FORMAT_MONO16, 8000, 0},
      {"half a frame at the end of 16-bit stereo", with_data(shaped(2, 16), sine_pcm16(10, 2, 440, 8000) + "\x01\x02"),
       AL_FORMAT_STEREO16, 8000, 40},
      {"an odd byte at the end of 16-bit mono", with_data(shaped(1, 16), tone + "\x01"), AL_FORMAT_MONO16, 8000, 20},
      {"half a frame at the end of 8-bit stereo", with_data(shaped(2, 8), std::string(11, '\x80')),
       AL_FORMAT_STEREO8, 8000, 10},
  };
  for (const DecodedShape& c : cases) expect_decoded("s.wav", c);
}

std::string sound_fixture(const std::string& name) {
  // Built from this source file's path, so the fixtures are found in the source tree and need not
  // be copied next to the test program.
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../fixtures/sound/" + name;
}

// Files as sox and ffmpeg write them (tests/fixtures/sound/make-fixtures.sh);
// where sox decoded the same file to 16-bit samples, those are the samples.
TEST_F(SoundFileTest, WavFilesFromSoxAndFfmpegLoad) {
  const struct {
    const char* file;
    ALenum format;
    int frequency;
    int size;
    bool has_reference;
  } cases[] = {
      {"sox-odd-u8", AL_FORMAT_MONO8, 8000, 101, false},
      {"sox-s24-stereo", AL_FORMAT_STEREO16, 22050, 880, false},
      {"sox-float", AL_FORMAT_MONO16, 11025, 220, false},
      {"sox-stream", AL_FORMAT_MONO16, 8000, 160, true},
      {"ffmpeg-s16", AL_FORMAT_MONO16, 8000, 160, true},
      {"ffmpeg-odd-u8", AL_FORMAT_MONO8, 8000, 101, false},
      {"ffmpeg-bext", AL_FORMAT_MONO16, 8000, 160, true},
      {"ffmpeg-f32", AL_FORMAT_STEREO16, 44100, 1764, false},
      {"ffmpeg-pipe", AL_FORMAT_MONO16, 8000, 160, true},
      {"metadata-after-data", AL_FORMAT_MONO16, 8000, 160, true},
  };
  for (const auto& c : cases) {
    // Adds the file name to every failure in this pass, so the checks below need not repeat it.
    SCOPED_TRACE(c.file);
    Decoded d = read_path(sound_fixture(std::string(c.file) + ".wav"));
    EXPECT_TRUE(d.ok);
    EXPECT_TRUE(d.log.empty()) << testing::PrintToString(d.log);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.frequency, c.frequency);
    EXPECT_EQ(d.size, c.size);
    if (!c.has_reference) continue;
    // The .s16 file is bare 16-bit samples with no header, so its length over two is the sample
    // count.
    std::string reference = read_file(sound_fixture(std::string(c.file) + ".s16"));
    std::vector<int16_t> samples(reference.size() / 2);
    memcpy(samples.data(), reference.data(), samples.size() * 2);
    EXPECT_EQ(d.samples, samples);
  }
}

// Wherever the chunks stand, the samples are the file's own, in order.
TEST_F(SoundFileTest, SkippedChunksLeaveTheSamplesAsTheyAre) {
  const std::string tone = sine_pcm16(50, 2, 440, 8000);
  WavLayout plain = shaped(2, 16);
  plain.data = tone;
  WavLayout busy = plain;
  // All three chunks have odd lengths (7, 1 and 3 bytes), so each needs a pad byte. Missing the
  // pad in front of the data would put the reader one byte off when it looks for the next chunk.
  busy.before = {riff_chunk("LIST", "INFOabc"), riff_chunk("JUNK", "x")};
  busy.after = {riff_chunk("id3 ", "ID3")};
  Decoded a = read("plain.wav", plain.bytes()), b = read("busy.wav", busy.bytes());
  ASSERT_TRUE(a.ok && b.ok);
  // Also keeps the comparison below from passing on two empty lists: 50 stereo frames are 100
  // samples.
  EXPECT_EQ(a.samples.size(), 100u);
  EXPECT_EQ(a.samples, b.samples);
}

// Formats OpenAL does not take load as 16-bit samples: integers keep their
// high 16 bits, floats are clamped to [-1, 1] and scaled by 32767.
TEST_F(SoundFileTest, WideAndFloatWavFilesLoadAs16BitSamples) {
  // The mask keeps the low 24 bits of the two's complement value, so -1 becomes FF FF FF and
  // -0x800000 becomes 00 00 80.
  auto int24 = [](int32_t v) { return le(static_cast<uint32_t>(v) & 0xFFFFFF, 3); };
  auto int32 = [](int32_t v) { return le(static_cast<uint32_t>(v), 4); };
  auto f32 = [](float v) {
    uint32_t word;
    memcpy(&word, &v, 4);
    return le(word, 4);
  };
  const std::string ints24 = int24(0) + int24(0x7FFFFF) + int24(-0x800000) + int24(0x123456) + int24(-1) + int24(0x00FF);
  const std::string ints32 = int32(0) + int32(INT32_MAX) + int32(INT32_MIN) + int32(0x12345678) + int32(-1) + int32(0xFFFF);
  const std::string floats = f32(0) + f32(1) + f32(-1) + f32(0.25f) + f32(-2) + f32(NAN);
  // The low bits are cut off, not rounded: 0x123456 gives 0x1234 and 0x00FF gives 0, while -1
  // stays -1 because its high bits are all ones. The 24-bit and 32-bit inputs are chosen to give
  // the same six results.
  const std::vector<int16_t> from_ints = {0, 32767, -32768, 0x1234, -1, 0};
  // 0.25 * 32767 = 8191.75 goes to the nearest value, 8192. -1 gives -32767, not -32768, so the
  // scale is the same on both sides; -2 is clamped to the same value, and NaN becomes silence.
  const std::vector<int16_t> from_floats = {0, 32767, -32767, 8192, -32767, 0};
  const std::string pcm16 = le(1000, 2) + le(static_cast<uint16_t>(-1000), 2);

  auto layout = [](uint32_t format, uint32_t channels, uint32_t bits, const std::string& fmt_extra,
                   const std::string& data) {
    WavLayout l = shaped(channels, bits, 44100);
    l.format = format;
    l.fmt_extra = fmt_extra;
    l.data = data;
    return l;
  };
  WavLayout float_from_editor = layout(3, 2, 32, le(0, 2), floats);
  // The fact chunk states 3 frames, which are the six floats in stereo.
  float_from_editor.before = {riff_chunk("fact", le(3, 4)), riff_chunk("PEAK", std::string(32, '\0')),
                              riff_chunk("LIST", "INFO")};
  // Six values make 6 mono or 3 stereo frames, and the flat order of samples is the same either
  // way, so one expected list serves both. In the case of 24 bits in 32, the 32-bit container sets
  // the reading and the stated 24 valid bits change nothing. The last case adds one 3-byte value
  // to 6-byte frames, which is dropped.
  struct Case {
    const char* name;
    std::string bytes;
    ALenum format;
    std::vector<int16_t> samples;
  } cases[] = {
      {"24-bit mono", layout(1, 1, 24, "", ints24).bytes(), AL_FORMAT_MONO16, from_ints},
      {"24-bit stereo", layout(1, 2, 24, "", ints24).bytes(), AL_FORMAT_STEREO16, from_ints},
      {"32-bit mono", layout(1, 1, 32, "", ints32).bytes(), AL_FORMAT_MONO16, from_ints},
      {"32-bit float, plain fmt chunk", layout(3, 1, 32, "", floats).bytes(), AL_FORMAT_MONO16, from_floats},
      {"32-bit float with fact, PEAK and LIST", float_from_editor.bytes(), AL_FORMAT_STEREO16, from_floats},
      {"16-bit PCM in an 18-byte fmt chunk", layout(1, 1, 16, le(0, 2), pcm16).bytes(), AL_FORMAT_MONO16,
       {1000, -1000}},
      {"extensible 16-bit PCM", layout(0xFFFE, 2, 16, extensible_tail(1, 16, 3), pcm16).bytes(),
       AL_FORMAT_STEREO16, {1000, -1000}},
      {"extensible 24-bit PCM", layout(0xFFFE, 2, 24, extensible_tail(1, 24, 3), ints24).bytes(),
       AL_FORMAT_STEREO16, from_ints},
      {"extensible 24 bits in 32", layout(0xFFFE, 1, 32, extensible_tail(1, 24), ints32).bytes(), AL_FORMAT_MONO16,
       from_ints},
      {"extensible float", layout(0xFFFE, 2, 32, extensible_tail(3, 32, 3), floats).bytes(), AL_FORMAT_STEREO16,
       from_floats},
      {"a part of a frame at the end is dropped", layout(1, 2, 24, "", ints24 + int24(5)).bytes(),
       AL_FORMAT_STEREO16, from_ints},
  };
  for (const Case& c : cases) {
    Decoded d = read("wide.wav", c.bytes);
    EXPECT_TRUE(d.ok) << c.name;
    EXPECT_EQ(d.format, c.format) << c.name;
    EXPECT_EQ(d.frequency, 44100) << c.name;
    EXPECT_EQ(d.samples, c.samples) << c.name;
    EXPECT_TRUE(d.log.empty()) << c.name << ": " << testing::PrintToString(d.log);
  }
  // An extensible 8-bit file stays 8-bit, as a plain one does.
  Decoded eight = read("eight.wav", layout(0xFFFE, 1, 8, extensible_tail(1, 8), std::string(40, '\x80')).bytes());
  EXPECT_TRUE(eight.ok);
  EXPECT_EQ(eight.format, AL_FORMAT_MONO8);
  EXPECT_EQ(eight.size, 40);
}

TEST_F(SoundFileTest, BrokenWavFilesAreRefusedWithOneLine) {
  // The same path that read() writes to below, so the expected messages can be built before any
  // file exists.
  const std::string path = dir.file("bad.wav");
  const std::string tone = sine_pcm16(20, 1, 440, 8000);
  std::string valid = with_data(shaped(1, 16), tone);
  // Overwrites bytes without changing the file's length, so the other offsets still hold: 0 is the
  // RIFF id, 8 the WAVE id, 12 the fmt id and 40 the data size.
  auto replaced = [&](size_t at, const std::string& bytes) { return valid.substr(0, at) + bytes + valid.substr(at + bytes.size()); };

  WavLayout adpcm = shaped(1, 16);
  adpcm.format = 2;
  WavLayout short_extensible = shaped(1, 16);
  short_extensible.format = 0xFFFE;
  // Only the count of extra bytes, and that is 0: the chunk ends before the sub-format, so the
  // message gives the outer id, 0xFFFE, as 65534.
  short_extensible.fmt_extra = le(0, 2);
  WavLayout unknown_sub_format = shaped(1, 16);
  unknown_sub_format.format = 0xFFFE;
  unknown_sub_format.fmt_extra = extensible_tail(2, 16);
  WavLayout float_16 = shaped(1, 16);
  float_16.format = 3;
  WavLayout float_64 = shaped(1, 64);
  float_64.format = 3;
  const std::string header = valid.substr(0, 12), fmt = valid.substr(12, 24);

  // Each file has one thing wrong, so the message shows which check caught it. The sizes near 4 GB
  // guard the arithmetic: both chunks' contents start at byte 44, and 44 + 0xFFFFFFF0 wraps to 28
  // in 32 bits, a place inside the file, where it must count as past the end.
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty file", "", "RIFF chunk id not found in " + path},
      {"not RIFF", replaced(0, "RIFX"), "RIFF chunk id not found in " + path},
      {"not WAVE", replaced(8, "AVI "), "WAVE format id not found in " + path},
      {"no fmt chunk", replaced(12, "junk"), "fmt chunk id not found in " + path},
      {"12-byte fmt chunk", header + riff_chunk("fmt ", fmt.substr(8, 12)) + valid.substr(36),
       "fmt chunk of 12 bytes in " + path + " is too short: it needs 16 at least"},
      {"ADPCM", with_data(adpcm, tone),
       "Format id should be 1 for PCM, 3 for float or 0xFFFE for extensible; found 2 in " + path},
      {"extensible in 18 bytes", with_data(short_extensible, tone),
       "Format id should be 1 for PCM, 3 for float or 0xFFFE for extensible; found 65534 in " + path},
      {"extensible ADPCM", with_data(unknown_sub_format, tone),
       "WAVE_FORMAT_EXTENSIBLE sub-format is neither PCM nor float in " + path},
      {"no channels", with_data(shaped(0, 16), tone), "Unsupported number of channels: 0 in " + path},
      {"four channels", with_data(shaped(4, 16), tone), "Unsupported number of channels: 4 in " + path},
      {"12 bits", with_data(shaped(1, 12), tone), "Unsupported bits per sample 12 in " + path},
      {"16-bit float", with_data(float_16, tone), "Unsupported bits per sample 16 in " + path},
      {"64-bit float", with_data(float_64, tone), "Unsupported bits per sample 64 in " + path},
      {"sample rate 0", with_data(shaped(1, 16, 0), tone), "Sample rate of 0 in " + path},
      {"no data chunk", header + fmt + riff_chunk("LIST", "INFO"), "Data chunk not found in " + path},
      {"no fmt chunk after the data either", header + valid.substr(36), "fmt chunk id not found in " + path},
      {"data cut short", valid.substr(0, valid.size() - 3), "Unable to read all bytes in " + path + ": end of file reached"},
      {"data size near 4 GB", replaced(40, le(0xFFFFFFF0u, 4)),
       "Unable to read all bytes in " + path + ": end of file reached"},
      {"LIST size near 4 GB before the data",
       with_data(shaped(1, 16), "").substr(0, 36) + "LIST" + le(0xFFFFFFF0u, 4) + "data",
       "Unable to read all bytes in " + path + ": end of file reached"},
      {"fmt chunk cut short", valid.substr(0, 30), "Unable to read all bytes in " + path + ": end of file reached"},
  };
  for (const Case& c : cases) {
    Decoded d = read("bad.wav", c.bytes);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(d.log, std::vector<std::string>{c.message}) << c.name;
  }
}

// Every header field missing in turn, and every amount of missing data.
TEST_F(SoundFileTest, EveryTruncationOfAWavFileIsRefused) {
  std::string valid = tone_wav(8);
  // Stops one byte short of the whole file. Even a cut inside the last sample is refused, because
  // the data size promises more than is there; a part of a frame is only dropped when the stated
  // size includes it.
  for (size_t n = 0; n < valid.size(); ++n) {
    Decoded d = read("cut.wav", valid.substr(0, n));
    EXPECT_FALSE(d.ok) << n << " bytes";
    // Only the number of lines is checked, since the message depends on where the cut falls.
    EXPECT_EQ(d.log.size(), 1u) << n << " bytes: " << testing::PrintToString(d.log);
  }
}

TEST_F(SoundFileTest, PathsAreCheckedBeforeTheFileIsOpened) {
  // This file exists and is valid, so its refusal shows that the extension is compared with case.
  dir.write("upper.WAV", tone_wav(8));
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {"a.og", "Filename a.og too short"},
      {"", "Filename  too short"},
      {dir.file("upper.WAV"), "Unrecognised audio file extension: " + dir.file("upper.WAV")},
      {dir.file("sound.mp3"), "Unrecognised audio file extension: " + dir.file("sound.mp3")},
      {dir.file("missing.wav"), "Unable to open resource " + dir.file("missing.wav")},
      {dir.file("missing.ogg"), "Unable to open resource " + dir.file("missing.ogg")},
  };
  for (const Case& c : cases) {
    Decoded d = read_path(c.path);
    EXPECT_FALSE(d.ok) << c.path;
    EXPECT_EQ(d.log, std::vector<std::string>{c.message}) << c.path;
  }
}

TEST_F(SoundFileTest, OggFilesDecodeWhole) {
  Decoded mono = read("tone.ogg", read_file(audio_fixture("tone.ogg")));
  EXPECT_TRUE(mono.ok);
  EXPECT_EQ(mono.format, AL_FORMAT_MONO16);
  EXPECT_EQ(mono.frequency, 8000);
  // 2000 mono frames of 2 bytes; the stereo file below has 11025 frames of 4 bytes, half a second
  // at 22050 Hz.
  EXPECT_EQ(mono.size, 2000 * 2);
  Decoded stereo = read("stereo.ogg", read_file(audio_fixture("stereo.ogg")));
  EXPECT_TRUE(stereo.ok);
  EXPECT_EQ(stereo.format, AL_FORMAT_STEREO16);
  EXPECT_EQ(stereo.frequency, 22050);
  EXPECT_EQ(stereo.size, 11025 * 4);
  EXPECT_TRUE(mono.log.empty() && stereo.log.empty());
}

// Files of realistic length, encoded here, and chains of streams of one shape.
TEST_F(SoundFileTest, EncodedOggFilesDecodeToEveryFrame) {
  // Sizes are seconds times rate times bytes per frame. Chained streams are decoded one after the
  // other into a single block, so their frames add up: 22050 + 11025.
  const DecodedShape cases[] = {
      {"mono, 2 s", ogg_tone::encode(2, 44100, 1), AL_FORMAT_MONO16, 44100, 2 * 44100 * 2},
      {"stereo, 3 s", ogg_tone::encode(3, 48000, 2), AL_FORMAT_STEREO16, 48000, 3 * 48000 * 4},
      {"two chained streams", ogg_tone::encode(1, 22050, 2, 1) + ogg_tone::encode(0.5, 22050, 2, 2),
       AL_FORMAT_STEREO16, 22050, (22050 + 11025) * 4},
  };
  for (const DecodedShape& c : cases) expect_decoded("encoded.ogg", c);
}

// The length a file states is checked against the limit before anything is
// allocated: a lie past it is refused by name, not by a failed allocation.
TEST_F(SoundFileTest, OggFilesLongerThanTheLimitAreRefusedUnread) {
  const std::string path = dir.file("long.ogg");
  // Several audio pages, so the last one alone sets the stream's length.
  const std::string mono = ogg_tone::encode(2, 44100, 1);
  const std::string stereo = ogg_tone::encode(2, 44100, 2);
  // Guards the premise above: three pages or fewer might leave a single page of audio.
  ASSERT_GT(ogg_pages(mono).size(), 3u);
  auto refusal = [&](int64_t bytes) {
    return "Vorbis file " + path + " is too long: it would decode to " + std::to_string(bytes) +
           " bytes, over the limit of 268435456 bytes for one sample";
  };
  // One frame past the limit is 134217729 * 2 = 268435458 bytes in mono and 67108865 * 4 =
  // 268435460 in stereo. The case of 2^40 frames needs 2^41 bytes, which a 32-bit product would
  // turn into 0 and let through.
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"mono, one frame past", claiming_frames(mono, kKRMaxDecodedSampleBytes / 2 + 1), refusal(268435458)},
      {"stereo, one frame past", claiming_frames(stereo, kKRMaxDecodedSampleBytes / 4 + 1), refusal(268435460)},
      {"2^40 frames", claiming_frames(mono, int64_t{1} << 40), refusal(int64_t{2} << 40)},
  };
  // Ties the constant to the 268435456 written out in the expected messages.
  EXPECT_EQ(kKRMaxDecodedSampleBytes, 256 << 20);
  for (const Case& c : cases) {
    Decoded d = read("long.ogg", c.bytes);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(d.log, std::vector<std::string>{c.message}) << c.name;
  }
  // Right at the limit the claim passes, and only the frames really there
  // are kept: the two seconds, and at most one block the trim at the end
  // no longer cuts.
  Decoded at_limit = read("long.ogg", claiming_frames(mono, kKRMaxDecodedSampleBytes / 2));
  EXPECT_TRUE(at_limit.ok);
  // At least the 88200 encoded frames, and below at most 2048 more, far under the 134217728 that
  // were claimed.
  EXPECT_GE(at_limit.size, 2 * 44100 * 2);
  EXPECT_LE(at_limit.size, (2 * 44100 + 2048) * 2);
}

TEST_F(SoundFileTest, OggFilesThatCannotBeDecodedAreRefused) {
  const std::string path = dir.file("bad.ogg");
  std::string noise;
  // Computed, not random, so each run tests the same bytes.
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919) >> 3);
  // The WAV bytes are refused because the .ogg name sends them to the Vorbis decoder. Files with
  // too many channels get their own message. Chained streams that differ in channels or rate
  // cannot be one sample, as a sample has a single format and frequency for all its bytes.
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"empty file", "", "Unable to decode vorbis file " + path},
      {"noise", noise, "Unable to decode vorbis file " + path},
      {"a WAV file", tone_wav(100), "Unable to decode vorbis file " + path},
      {"only the first page", read_file(audio_fixture("tone.ogg")).substr(0, 60),
       "Unable to decode vorbis file " + path},
      {"three channels", read_file(audio_fixture("three.ogg")), "Unsupported number of channels: 3 in " + path},
      {"six channels", ogg_tone::encode(0.2, 8000, 6), "Unsupported number of channels: 6 in " + path},
      {"an audio page left out", joined(without_middle_page(ogg_pages(ogg_tone::encode(5, 44100, 1)))),
       "Unable to decode vorbis file " + path},
      {"chained streams of two shapes", ogg_tone::encode(0.5, 22050, 1, 1) + ogg_tone::encode(0.5, 22050, 2, 2),
       "Unable to decode vorbis file " + path},
      {"chained streams of two rates", ogg_tone::encode(0.5, 22050, 1, 1) + ogg_tone::encode(0.5, 44100, 1, 2),
       "Unable to decode vorbis file " + path},
      {"a chained stream whose headers fail", read_file(sound_fixture("chained-bad-link.ogg")),
       "Unable to decode vorbis file " + path},
  };
  for (const Case& c : cases) {
    Decoded d = read("bad.ogg", c.bytes);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(d.log, std::vector<std::string>{c.message}) << c.name;
  }
}

// Common decoders skip what follows the last page; an ID3v1 tag appended
// by a tagger is the usual case.
TEST_F(SoundFileTest, BytesAfterTheLastOggPageAreIgnored) {
  Decoded plain = read_path(sound_fixture("oggenc.ogg"));
  Decoded tagged = read_path(sound_fixture("oggenc-id3v1.ogg"));
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(plain.format, AL_FORMAT_MONO16);
  EXPECT_EQ(plain.frequency, 22050);
  EXPECT_EQ(plain.size, 220 * 2);
  EXPECT_TRUE(tagged.ok);
  EXPECT_TRUE(tagged.log.empty()) << testing::PrintToString(tagged.log);
  // Equal samples, not just equal sizes, show that no byte of the tag was decoded as sound.
  EXPECT_EQ(tagged.samples, plain.samples);
  // A single byte is the shortest possible tail, too short to be a tag of any kind.
  Decoded trailing = read("trailing.ogg", read_file(sound_fixture("oggenc.ogg")) + "x");
  EXPECT_TRUE(trailing.ok);
  EXPECT_EQ(trailing.samples, plain.samples);
}

// Damage anywhere refuses the whole file: a cut one is not played in part.
TEST_F(SoundFileTest, DamagedOggFilesAreRefused) {
  const std::string tone = read_file(audio_fixture("tone.ogg"));
  std::vector<std::string> damaged;
  // Cuts at 100, 197, 294 and so on, which fall inside headers, bodies and possibly between pages;
  // none may load as a shorter sound.
  for (size_t cut = 100; cut < tone.size(); cut += 97) damaged.push_back(tone.substr(0, cut));
  // One flipped bit for each copy. The page checksum covers header and body, so a change at any of
  // these places can be noticed. The offsets must lie inside tone.ogg.
  for (size_t at : {5, 30, 120, 1000, 2000}) {
    std::string flipped = tone;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    damaged.push_back(flipped);
  }
  // Bytes after the last page are ignored only while they hold no page mark: an OggS there starts
  // a page that is then cut short. Bytes in front of the first page are refused too.
  damaged.push_back(tone + "tag, then OggS and part of a page");
  damaged.push_back("junk before the first page" + tone);
  for (size_t i = 0; i < damaged.size(); ++i) {
    Decoded d = read("damaged.ogg", damaged[i]);
    // The index is all that names a case: the cuts come first, then the five flips, then the two
    // with bytes added.
    EXPECT_FALSE(d.ok) << i;
    EXPECT_EQ(d.log, std::vector<std::string>{"Unable to decode vorbis file " + dir.file("damaged.ogg")}) << i;
  }
}
