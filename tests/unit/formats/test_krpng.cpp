/*
 * Checks that PNG files of several formats read into trimmed 32-bit pixel boxes, that a written
 * buffer reads back unchanged and that damaged files are refused with one logged line. Small
 * PngFixture pictures are written to a temporary directory, read through krReadImage and compared
 * by geometry and pixels. A file has its top row first but a buffer stores its bottom row first,
 * so box_top_down() turns the rows round before the comparison. The refusal cases damage PNG bytes
 * or chunks, and LogCapture collects what the reader reports.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/krimage.h"
#include "support/log_capture.h"
#include "support/png_fixture.h"
#include "support/temp_dir.h"

namespace {

const uint32_t kClear = 0x00000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::unique_ptr<KRImageBuffer> read(const std::string& path) {
  return std::unique_ptr<KRImageBuffer>(krReadImage(path.c_str(), "pic"));
}

// Pixels of a buffer's box, top row first, for comparing with a picture.
std::vector<uint32_t> box_top_down(const KRImageBuffer& b) {
  std::vector<uint32_t> out;
  for (int r = b.bb_height() - 1; r >= 0; --r) {
    for (int c = 0; c < b.bb_width(); ++c) out.push_back(b.bb_pixels[r * b.bb_width() + c]);
  }
  return out;
}

// A 10 x 8 transparent RGBA picture with ink in columns 3..5 of file rows 2..4;
// each inked pixel's blue byte tells its file row.
PngFixture ten_by_eight() {
  std::vector<uint32_t> p(80, kClear);
  for (int row = 2; row <= 4; ++row) {
    // Green holds the file row and blue the column, so row 2, column 3 gives 0xFF000203. Counted
    // from the bottom, rows 2 to 4 of 8 lie at 7 - 2 = 5 down to 7 - 4 = 3, the top and bottom the
    // tests expect.
    for (int col = 3; col <= 5; ++col) p[row * 10 + col] = 0xFF000000u | row << 8 | col;
  }
  return PngFixture::rgba(10, 8, p);
}

// Index 0 is transparent and index 1 opaque red, one byte a pixel. Only the two middle pixels of
// file row 1 show, so the box is columns 1 to 2 of a single row.
PngFixture paletted_with_transparency() {
  PngFixture f;
  f.width = 4;
  f.height = 3;
  f.color_type = PNG_COLOR_TYPE_PALETTE;
  f.palette = {{0, 0, 0}, {255, 0, 0}};
  f.palette_alpha = {0, 255};
  f.data = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
  return f;
}

PngFixture grey_alpha() {
  PngFixture f;
  f.width = 3;
  f.height = 2;
  f.color_type = PNG_COLOR_TYPE_GA;
  f.data = {0, 0, 0x80, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  return f;
}

PngFixture sixteen_bit() {
  PngFixture f;
  f.width = 1;
  f.height = 1;
  f.bit_depth = 16;
  f.data = {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0xFE, 0xDC};  // r g b a, big-endian samples
  return f;
}

PngFixture one_bit_grey() {
  PngFixture f;
  f.width = 3;
  f.height = 1;
  f.color_type = PNG_COLOR_TYPE_GRAY;
  f.bit_depth = 1;
  // Pixels fill the byte from its top bit down: 1, 0, 1 and five bits of padding. They must come
  // out as white, black and white, not as the values 1 and 0.
  f.data = {0b10100000};
  return f;
}

// The five pixels equal to the key turn transparent, which leaves the last one, blue 200 or 0xC8,
// as the whole box.
PngFixture rgb_with_colour_key() {
  PngFixture f;
  f.width = 3;
  f.height = 2;
  f.color_type = PNG_COLOR_TYPE_RGB;
  f.color_key = true;
  f.key_color.red = 9;
  f.data = {9, 0, 0, 9, 0, 0, 9, 0, 0, 9, 0, 0, 9, 0, 0, 0, 0, 200};
  return f;
}

PngFixture opaque_rgb() {
  PngFixture f;
  f.width = 2;
  f.height = 2;
  f.color_type = PNG_COLOR_TYPE_RGB;
  f.data = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3};
  return f;
}

PngFixture interlaced(PngFixture f) {
  f.interlace = PNG_INTERLACE_ADAM7;
  return f;
}

PngFixture with_text(PngFixture f, const char* key, const char* text) {
  f.texts.push_back({key, text});
  return f;
}

const std::vector<uint32_t> kTenByEightBox = {0xFF000203, 0xFF000204, 0xFF000205,
                                              0xFF000303, 0xFF000304, 0xFF000305,
                                              0xFF000403, 0xFF000404, 0xFF000405};

// The sides are inclusive and count from the left and bottom edges of the picture, so a box one
// pixel wide has left equal to right.
struct ReadCase {
  const char* label;
  PngFixture picture;
  int width, height, left, bottom, right, top;
  std::vector<uint32_t> box;  // top row first
};

}  // namespace

TEST(ReadImage, DecodesEveryFormatToTrimmedWords) {
  // Colour under zero alpha is kept: with no ink to trim to, the box shrinks to one pixel at
  // column 4, row 3 from the bottom, and that word must still be 0x00123456.
  PngFixture transparent = PngFixture::rgba(5, 4, std::vector<uint32_t>(20, 0x00123456));
  // The text w10h8l3b3r5t4 puts these 3 x 2 pixels into a 10 x 8 picture: 5 - 3 + 1 = 3 columns
  // and 4 - 3 + 1 = 2 rows. Without the chunk the same pixels are a 3 x 2 picture of their own.
  PngFixture boxed = PngFixture::rgba(3, 2, {kClear, kRed, kClear, kGreen, kClear, kBlue});
  const ReadCase cases[] = {
      {"opaque RGB is not trimmed", opaque_rgb(), 2, 2, 0, 0, 1, 1,
       {kRed, kGreen, kBlue, 0xFF010203}},
      {"RGBA trimmed to its ink", ten_by_eight(), 10, 8, 3, 3, 5, 5, kTenByEightBox},
      {"nothing visible keeps the top-right pixel", transparent, 5, 4, 4, 3, 4, 3, {0x00123456}},
      {"palette with transparency", paletted_with_transparency(), 4, 3, 1, 1, 2, 1, {kRed, kRed}},
      {"grey with alpha", grey_alpha(), 3, 2, 1, 1, 1, 1, {0xFF808080}},
      {"16-bit samples keep their high byte", sixteen_bit(), 1, 1, 0, 0, 0, 0, {0xFEAB1256}},
      {"1-bit grey is unpacked", one_bit_grey(), 3, 1, 0, 0, 2, 0,
       {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
      {"RGB colour key becomes alpha", rgb_with_colour_key(), 3, 2, 2, 0, 2, 0, {0xFF0000C8}},
      {"KRBB chunk wins over alpha", with_text(boxed, "KRBB", "w10h8l3b3r5t4"), 10, 8, 3, 3, 5, 4,
       {kClear, kRed, kClear, kGreen, kClear, kBlue}},
      {"key that only starts with KRBB is ignored", with_text(boxed, "KRBBX", "w10h8l3b3r5t4"), 3,
       2, 0, 0, 2, 1, {kClear, kRed, kClear, kGreen, kClear, kBlue}},
      {"other text chunks are ignored", with_text(ten_by_eight(), "Comment", "w1h1l0b0r0t0"), 10,
       8, 3, 3, 5, 5, kTenByEightBox},
      {"interlaced RGBA reads as the plain picture, without a warning", interlaced(ten_by_eight()), 10, 8, 3,
       3, 5, 5, kTenByEightBox},
      {"interlaced RGB", interlaced(opaque_rgb()), 2, 2, 0, 0, 1, 1, {kRed, kGreen, kBlue, 0xFF010203}},
      {"interlaced palette", interlaced(paletted_with_transparency()), 4, 3, 1, 1, 2, 1, {kRed, kRed}},
  };
  TempDir dir;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = dir.file("pic.png");
    ASSERT_TRUE(c.picture.write(path));
    LogCapture log;
    auto buffer = read(path);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(log.captured().empty());
    EXPECT_EQ(buffer->name, "pic");
    EXPECT_FALSE(buffer->is_glyph);
    EXPECT_EQ(buffer->scaling, 1.0f);
    EXPECT_EQ(buffer->width, c.width);
    EXPECT_EQ(buffer->height, c.height);
    EXPECT_EQ(buffer->bb_left, c.left);
    EXPECT_EQ(buffer->bb_bottom, c.bottom);
    EXPECT_EQ(buffer->bb_right, c.right);
    EXPECT_EQ(buffer->bb_top, c.top);
    EXPECT_EQ(box_top_down(*buffer), c.box);
  }
}

TEST(ReadImage, TrimmedRowsStartAtTheBoxBottom) {
  TempDir dir;
  ten_by_eight().write(dir.file("t.png"));
  auto buffer = read(dir.file("t.png"));
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->num_bb_pixels(), 9);
  // The first stored row is file row 4, the lowest inked one.
  EXPECT_EQ(buffer->bb_pixels[0], 0xFF000403u);
  EXPECT_EQ(buffer->bb_pixels[8], 0xFF000205u);
}

// The digits 025 and 05 mean 0.25 and 0.5. In these names a marker ends at a dot, so _2xl is none
// and the scaling stays 1, while one in a directory name counts too.
TEST(ReadImage, ScalingComesFromTheVariantMarker) {
  TempDir dir;
  struct Case {
    const char* file;
    float scaling;
  } cases[] = {{"ship_2x.png_", 2},   {"ship_025x.png", 0.25f}, {"ship_05x.png", 0.5f},
               {"ship_1x.png", 1},    {"ship_4x.png", 4},       {"ship_8x.png_", 8},
               {"ship.png", 1},       {"ship_2xl.png", 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(opaque_rgb().write(dir.file(c.file)));
    auto buffer = read(dir.file(c.file));
    ASSERT_NE(buffer, nullptr) << c.file;
    EXPECT_EQ(buffer->scaling, c.scaling) << c.file;
  }
  EXPECT_EQ(krScalingFromPath("art_4x.d/ship.png"), 4.0f);
}

TEST(WriteImage, RoundTripKeepsGeometryAndPixels) {
  TempDir dir;
  std::unique_ptr<KRImageBuffer> original(krCreateEmptyImageBuffer("orig", 3, 2));
  // The buffer is described as a box within a larger picture; the sides must still span the six
  // pixels it was created with: 9 - 7 + 1 = 3 by 21 - 20 + 1 = 2.
  original->width = 40;
  original->height = 30;
  original->bb_left = 7;
  original->bb_right = 9;
  original->bb_bottom = 20;
  original->bb_top = 21;
  // 0x01FFFFFF would come back with its colour lost if the writer multiplied colour by alpha.
  const uint32_t pixels[] = {0xFF102030, 0x80405060, 0x00000000, 0x01FFFFFF, 0xFFABCDEF, 0x7F000001};
  for (int i = 0; i < 6; ++i) original->bb_pixels[i] = pixels[i];
  std::string path = dir.file("out.png");
  LogCapture log;
  krWriteImage(path.c_str(), original.get());
  auto back = read(path);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(log.captured().empty());
  EXPECT_EQ(back->width, 40);
  EXPECT_EQ(back->height, 30);
  EXPECT_EQ(back->bb_left, 7);
  EXPECT_EQ(back->bb_right, 9);
  EXPECT_EQ(back->bb_bottom, 20);
  EXPECT_EQ(back->bb_top, 21);
  ASSERT_EQ(back->num_bb_pixels(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back->bb_pixels[i], pixels[i]) << i;
}

TEST(WriteImage, UnwritablePathIsLogged) {
  std::unique_ptr<KRImageBuffer> buffer(krCreateEmptyImageBuffer("b", 1, 1));
  LogCapture log;
  krWriteImage("/no/such/dir/out.png", buffer.get());
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_EQ(log.captured()[0],
            "Error: Unable to open /no/such/dir/out.png for writing: No such file or directory.");
}

namespace {

struct BadFile {
  const char* label;
  std::string bytes;
  std::string message;  // the one line logged starts with it
};

// Finds the file from this source file's own path, so __FILE__ has to contain a '/' and be valid
// from the directory the tests run in.
std::string bad_input(const std::string& name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../../fixtures/bad-inputs/" + name;
}

std::string good_png_bytes(const TempDir& dir) {
  PngFixture f = ten_by_eight();
  f.write(dir.file("good.png"));
  return slurp(dir.file("good.png"));
}

// type has to name a chunk the PNG holds, as the result of find() is used at once. edit is a plain
// function pointer, so the lambdas passed cannot capture. The size cases expect complaints about
// the numbers, which needs a matching checksum on the edited chunk.
std::string with_chunk(const std::string& png, const std::string& type,
                       void (*edit)(std::string* data)) {
  PngChunks chunks = PngChunks::parse(png);
  edit(&chunks.find(type)->data);
  return chunks.bytes();
}

std::string with_krbb(const TempDir& dir, const char* text) {
  PngFixture f = with_text(PngFixture::rgba(3, 2, std::vector<uint32_t>(6, kRed)), "KRBB", text);
  f.write(dir.file("krbb.png"));
  return slurp(dir.file("krbb.png"));
}

void put_size(std::string* ihdr, uint32_t width, uint32_t height) {
  // IHDR data starts with width and height, four bytes each; the format bytes behind them stay.
  ihdr->replace(0, 8, PngChunks::put32(width) + PngChunks::put32(height));
}

}  // namespace

TEST(ReadImage, BadFilesAreRefusedWithTheirMessage) {
  TempDir dir;
  std::string good = good_png_bytes(dir);
  std::string path = dir.file("bad.png");
  const std::string ancillary_2g = slurp(bad_input("ancillary-chunk-2g.png"));
  // The offsets follow the PNG layout. The signature takes 8 bytes and IHDR 4 for its length, 4
  // for its type, 13 for data and 4 for its checksum, so it ends at 33 and byte 30 lies in the
  // checksum. The closing IEND chunk has no data and takes 12 bytes: dropping 2 cuts its checksum,
  // dropping 12 removes it whole.
  const BadFile cases[] = {
      {"five bytes", good.substr(0, 5), "Unable to read first 8 bytes of " + path},
      {"wrong signature", "GIF89a" + good.substr(6), path + " has an invalid PNG signature"},
      {"truncated inside the image data", good.substr(0, good.size() - 30),
       "Error: " + path + " is cut short: a chunk of "},
      {"a chunk announcing 2^31-1 bytes, then the end",
       good.substr(0, 33) + std::string("\x7f\xff\xff\xffzzZz", 8),
       "Error: " + path + " is cut short: a chunk of 2147483647 bytes runs past its end"},
      {"a text chunk announcing 2^31-1 bytes, then the end", ancillary_2g,
       "Error: " + path + " is cut short: a chunk of 2147483647 bytes runs past its end"},
      {"a chunk without its checksum", good.substr(0, good.size() - 2),
       "Error: " + path + " is cut short: a chunk of 0 bytes runs past its end"},
      {"cut where a chunk starts", good.substr(0, good.size() - 12),
       "libpng error while reading " + path + ": the file ends early"},
      {"corrupt image data", with_chunk(good, "IDAT", [](std::string* d) {
         // The first two bytes are the zlib header; keeping them moves the failure into the
         // compressed data.
         for (size_t i = 2; i < d->size(); ++i) (*d)[i] = char((*d)[i] ^ 0x5A);
       }),
       "libpng error while reading " + path + ": "},
      {"bad CRC", good.substr(0, 30) + "\x7f" + good.substr(31),
       "libpng error while reading " + path + ": IHDR: CRC error"},
      {"KRBB box wider than the pixels", with_krbb(dir, "w10h8l3b3r9t4"),
       "Error: " + path + " has a KRBB chunk \"w10h8l3b3r9t4\" that does not match its 3x2 pixels."},
      {"KRBB box outside the picture", with_krbb(dir, "w4h8l3b3r5t4"),
       "Error: " + path + " has a KRBB chunk \"w4h8l3b3r5t4\" that does not match its 3x2 pixels."},
      {"KRBB incomplete", with_krbb(dir, "w10h8l3b3"),
       "Error: " + path + " has an unreadable KRBB chunk \"w10h8l3b3\"."},
      {"KRBB number too large", with_krbb(dir, "w10h8l3b3r5t99999999999"),
       "Error: " + path + " has an unreadable KRBB chunk \"w10h8l3b3r5t99999999999\"."},
      {"sides beyond the decoder's limit, after a warning", with_chunk(good, "IHDR", [](std::string* d) {
         // libpng warns about each side before it gives up, and the reader has to fold both
         // warnings into its one line.
         put_size(d, 100000, 100000);
       }),
       "libpng error while reading " + path + ": Invalid IHDR data (after: Image width exceeds user limit in IHDR; "
       "Image height exceeds user limit in IHDR)"},
      {"more pixels than can be decoded", with_chunk(good, "IHDR", [](std::string* d) {
         // Each side passes the limit that 100000 broke, so the refusal comes from the product,
         // 256 million pixels.
         put_size(d, 16000, 16000);
       }),
       "Error: " + path + " is too large to decode (16000x16000)."},
      {"no image data at all", with_chunk(good, "IDAT", [](std::string* d) { d->clear(); }),
       "libpng error while reading " + path + ": "},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("bad.png", c.bytes);
    LogCapture log;
    EXPECT_EQ(read(path), nullptr);
    ASSERT_EQ(log.captured().size(), 1u) << testing::PrintToString(log.captured());
    EXPECT_EQ(log.captured()[0].find(c.message), 0u) << log.captured()[0];
  }
}

TEST(ReadImage, MissingFileNamesTheSystemError) {
  LogCapture log;
  EXPECT_EQ(krReadImage("/no/such/pic.png", "pic"), nullptr);
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_EQ(log.captured()[0], "Error: Unable to open /no/such/pic.png for reading: No such file or directory");
}

TEST(ReadImage, WarningsOfAFileThatStillReadsNameTheFile) {
  TempDir dir;
  with_text(ten_by_eight(), "Comment", "hello").write(dir.file("warn.png"));
  std::string bytes = slurp(dir.file("warn.png"));
  // The text chunk's checksum, four bytes after its data: damaged, the
  // chunk is dropped with a warning and the picture still reads.
  size_t type = bytes.find("tEXt");
  ASSERT_NE(type, std::string::npos);
  // A chunk is length, type, data and checksum. The byte before the type is the lowest of the
  // big-endian length, enough for data under 256 bytes: "Comment", a zero and "hello" make 7 + 1 +
  // 5 = 13.
  size_t length = static_cast<uint8_t>(bytes[type - 1]);
  bytes[type + 4 + length] = static_cast<char>(bytes[type + 4 + length] ^ 0xFF);
  dir.write("warn.png", bytes);
  LogCapture log;
  auto buffer = read(dir.file("warn.png"));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(box_top_down(*buffer), kTenByEightBox);
  EXPECT_EQ(log.captured(),
            std::vector<std::string>{"libpng warning while reading " + dir.file("warn.png") + ": tEXt: CRC error"});
}
