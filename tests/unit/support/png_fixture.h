// Builds small PNG files in any colour type with libpng, and lets a test
// rewrite a file's chunks (with valid CRCs) to make damaged ones.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct PngFixture {
  int width = 1, height = 1;
  int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  int bit_depth = 8;
  int interlace = PNG_INTERLACE_NONE;
  std::vector<uint8_t> data;  // rows top-down, samples as the file stores them (big-endian)
  std::vector<png_color> palette;
  std::vector<uint8_t> palette_alpha;  // tRNS for a palette
  bool color_key = false;              // tRNS for grey or RGB: key_color below
  png_color_16 key_color = {};
  std::vector<std::pair<std::string, std::string>> texts;

  int rowBytes() const {
    int channels = color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                   : color_type == PNG_COLOR_TYPE_RGB     ? 3
                   : color_type == PNG_COLOR_TYPE_GA      ? 2
                                                          : 1;
    return (width * channels * bit_depth + 7) / 8;
  }

  // An RGBA picture from 0xAARRGGBB words given top row first.
  static PngFixture rgba(int width, int height, const std::vector<uint32_t>& top_down) {
    PngFixture f;
    f.width = width;
    f.height = height;
    for (uint32_t p : top_down) {
      f.data.insert(f.data.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    }
    return f;
  }

  bool write(const std::string& path) const {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    std::vector<png_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
      chunks[i].key = const_cast<char*>(texts[i].first.c_str());
      chunks[i].text = const_cast<char*>(texts[i].second.c_str());
      chunks[i].text_length = texts[i].second.size();
    }
    std::vector<png_bytep> rows(height);
    for (int r = 0; r < height; ++r) rows[r] = const_cast<uint8_t*>(&data[r * rowBytes()]);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = encode(png, info, file, chunks.data(), int(chunks.size()), rows.data());
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return ok;
  }

 private:
  // Holds no objects with destructors: a libpng error jumps out of it.
  bool encode(png_structp png, png_infop info, FILE* file, png_textp chunks, int num_chunks,
              png_bytepp rows) const {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bit_depth, color_type, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!palette_alpha.empty()) {
      png_set_tRNS(png, info, palette_alpha.data(), int(palette_alpha.size()), nullptr);
    }
    if (color_key) png_set_tRNS(png, info, nullptr, 0, &key_color);
    if (num_chunks) png_set_text(png, info, chunks, num_chunks);
    png_set_rows(png, info, rows);
    png_write_png(png, info, 0, nullptr);
    return true;
  }
};

// A PNG file as a list of chunks, so tests can damage one and write it back.
struct PngChunks {
  struct Chunk {
    std::string type;
    std::string data;
  };
  std::vector<Chunk> chunks;

  static uint32_t crc(const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
      c ^= byte;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
  }
  static uint32_t be32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
  }
  static std::string put32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  }

  static PngChunks parse(const std::string& file) {
    PngChunks result;
    for (size_t at = 8; at + 12 <= file.size();) {
      uint32_t length = be32(file, at);
      result.chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
      at += 12 + length;
    }
    return result;
  }
  Chunk* find(const std::string& type) {
    for (Chunk& c : chunks) {
      if (c.type == type) return &c;
    }
    return nullptr;
  }
  std::string bytes() const {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    for (const Chunk& c : chunks) {
      out += put32(uint32_t(c.data.size())) + c.type + c.data + put32(crc(c.type + c.data));
    }
    return out;
  }
};
