// Builds WAV files byte by byte, so tests can make valid files of any layout
// and every kind of broken one.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

inline std::string le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// With the pad byte RIFF puts after an odd-sized payload.
inline std::string riff_chunk(const std::string& id, const std::string& payload) {
  return id + le(static_cast<uint32_t>(payload.size()), 4) + payload + (payload.size() % 2 ? std::string(1, '\0') : "");
}

// As some writers make it: an odd-sized payload without its pad byte.
inline std::string unpadded_chunk(const std::string& id, const std::string& payload) {
  return id + le(static_cast<uint32_t>(payload.size()), 4) + payload;
}

// 16-bit samples of a sine tone, the same value on every channel.
inline std::string sine_pcm16(int frames, int channels, double frequency, int rate, double amplitude = 0.4) {
  std::string out;
  for (int i = 0; i < frames; ++i) {
    auto value = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate)));
    for (int c = 0; c < channels; ++c) out += le(static_cast<uint16_t>(value), 2);
  }
  return out;
}

struct WavLayout {
  uint32_t format = 1;
  uint32_t channels = 1;
  uint32_t rate = 8000;
  uint32_t bits = 16;
  std::string fmt_extra;               // bytes past the 16 of a plain fmt chunk
  std::vector<std::string> before;     // whole chunks between fmt and data
  std::string data;
  std::vector<std::string> after;      // whole chunks after data

  std::string bytes() const {
    uint32_t block = channels * bits / 8;
    std::string fmt = le(format, 2) + le(channels, 2) + le(rate, 4) + le(rate * block, 4) + le(block, 2) +
                      le(bits, 2) + fmt_extra;
    std::string body = "WAVE" + riff_chunk("fmt ", fmt);
    for (const std::string& chunk : before) body += chunk;
    body += riff_chunk("data", data);
    for (const std::string& chunk : after) body += chunk;
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
  }
};

// The fmt bytes past the first 16 of a WAVE_FORMAT_EXTENSIBLE chunk (40 in
// all) whose sub-format GUID starts with the plain format id.
inline std::string extensible_tail(uint32_t sub_format, uint32_t valid_bits, uint32_t speakers = 0) {
  const std::string suffix("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return le(22, 2) + le(valid_bits, 2) + le(speakers, 4) + le(sub_format, 2) + suffix;
}

// A valid 16-bit tone of the given shape.
inline std::string tone_wav(int frames, int channels = 1, int rate = 8000, double frequency = 440) {
  WavLayout layout;
  layout.channels = static_cast<uint32_t>(channels);
  layout.rate = static_cast<uint32_t>(rate);
  layout.data = sine_pcm16(frames, channels, frequency, rate);
  return layout.bytes();
}
