/*
 * Checks how resources are located and read: joining the prefix to a name, reading an open file
 * piece by piece, and loading a whole file into one buffer. Tests that need real files write them
 * into their own TempDir. The resource prefix outlives a test, so the path test sets it back to
 * empty when done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/krresource.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

TEST(ResourcePath, SeparatorDependsOnTrailingSlash) {
  struct Case {
    const char* prefix;
    const char* expected;
  } cases[] = {{"data", "data/main.lua"}, {"data/", "data/main.lua"}, {"", "main.lua"}};
  for (const Case& c : cases) {
    krSetResourcePrefix(c.prefix);
    char* path = krResourcePath("main", ".lua");
    EXPECT_STREQ(path, c.expected) << "prefix '" << c.prefix << "'";
    // The path is an array owned by the caller and goes to delete[], whereas the text buffers
    // below go to free.
    delete[] path;
  }
  krSetResourcePrefix("");
}

TEST(ReadTextResource, SizesAroundTheFirstBuffer) {
  TempDir dir;
  for (size_t size : {size_t(0), size_t(1), size_t(1023), size_t(1024), size_t(1025), size_t(5000)}) {
    std::string contents(size, 'a');
    // The letters repeat every 26 bytes and 26 does not divide 1024, so a block stored at the
    // wrong offset changes the text.
    for (size_t i = 0; i < size; ++i) contents[i] = char('a' + i % 26);
    std::string path = dir.write("f" + std::to_string(size), contents);
    int out_size = -1;
    char* text = krReadTextResource(path.c_str(), &out_size);
    ASSERT_NE(text, nullptr) << size;
    EXPECT_EQ(out_size, int(size));
    EXPECT_EQ(std::string(text, out_size), contents);
    EXPECT_EQ(text[out_size], '\0');
    free(text);
  }
}

TEST(ReadResourceAll, ReadsFromTheCurrentPosition) {
  TempDir dir;
  std::string path = dir.write("f", "headerbody");
  KRResource* resource = krOpenResource(path.c_str());
  ASSERT_NE(resource, nullptr);
  char header[6];
  EXPECT_EQ(krReadResource(resource, header, 6), 6);
  int size = 0;
  void* rest = krReadResourceAll(resource, &size);
  EXPECT_EQ(std::string(static_cast<char*>(rest), size), "body");
  free(rest);
  // At the end of the file a read gives 0, which callers can tell from the -1 of a failed read.
  EXPECT_EQ(krReadResource(resource, header, 6), 0);
  krCloseResource(resource);
}

TEST(OpenResource, MissingFileIsNullAndSilent) {
  LogCapture log;
  EXPECT_EQ(krOpenResource("/no/such/file.lua"), nullptr);
  int size;
  EXPECT_EQ(krReadTextResource("/no/such/file.lua", &size), nullptr);
  EXPECT_FALSE(krResourceExists("/no/such/file.lua"));
  EXPECT_TRUE(log.captured().empty());
}

TEST(ReadResource, ReadErrorGivesMinusOneAndClearsTheError) {
  TempDir dir;
  KRResource* resource = krOpenResource(dir.path().c_str());  // a directory opens but cannot be read
  ASSERT_NE(resource, nullptr);
  char buffer[16];
  EXPECT_EQ(krReadResource(resource, buffer, sizeof buffer), -1);
  EXPECT_FALSE(ferror(resource->file));
  int size;
  EXPECT_EQ(krReadResourceAll(resource, &size), nullptr);
  krCloseResource(resource);
  EXPECT_EQ(krReadTextResource(dir.path().c_str(), &size), nullptr);
}

TEST(ReadTextResource, FileTooLargeForIntSizesIsRefused) {
  TempDir dir;
  std::string path = dir.file("huge");
  // Sparse: a gibibyte of zeros that takes no disk space.
  ASSERT_EQ(truncate(dir.write("huge", "").c_str(), off_t(1) << 30), 0);
  LogCapture log;
  int size = -1;
  // The file is 1073741824 bytes, which still fits an int, so the limit lies below INT_MAX.
  EXPECT_EQ(krReadTextResource(path.c_str(), &size), nullptr);
  ASSERT_EQ(log.captured().size(), 1u);
  EXPECT_EQ(log.captured()[0], "Unable to read " + path + ": too large to hold in memory");
}
