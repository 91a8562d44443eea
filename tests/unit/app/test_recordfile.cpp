/*
 * Tests the recording format from both ends: the writer's output is read back and compared record
 * by record, and hand-written text is fed to the reader to see what it refuses. A recording is
 * lines of text inside a gzip file, beginning with a format version. Damaged content must give one
 * error line naming the file and, for a bad record, its line. A file that merely stops early still
 * gives the records before the cut. The escaping that keeps values on one line is tested by
 * itself.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "app/krrecordfile.h"
#include "support/temp_dir.h"

// Writes text into a gzip file and returns its path.
static std::string gzip_file(const TempDir& dir, const std::string& name, const std::string& text) {
  std::string path = dir.file(name);
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  // Closing writes out the pending data and the gzip trailer, so the file is complete only after
  // this.
  gzclose(file);
  return path;
}

// Expects the read to fail and returns its message. The check is not fatal: if the read succeeds,
// the test is marked failed and the caller still compares the string.
static std::string read_error(const std::string& path) {
  KRRecording recording;
  std::string error;
  EXPECT_FALSE(krReadRecording(path.c_str(), &recording, &error)) << path;
  return error;
}

TEST(RecordFile, WhatIsWrittenReadsBack) {
  TempDir dir;
  std::string path = dir.file("run.krrec");
  {
    KRRecording header;
    header.engine = "karvel 9 (test)";
    header.lua = "Lua 5.1.5";
    header.game = "my game";
    header.seed = 7;
    // The writer lives in an inner block, so it is finished and destroyed before the file is
    // opened for reading.
    KRRecordWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path.c_str(), header, &error)) << error;
    writer.frame(0.0171);
    KREvent event;
    event.code = KR_EVENT_MOUSE_DOWN;
    event.x = event.orig_x = 0.25f;
    // A third has no finite decimal form, so the exact comparison further down shows that numbers
    // are written with enough digits to come back unchanged.
    event.y = event.orig_y = -1.0f / 3;
    event.prev_x = 0.125f;
    event.button = 2;
    writer.event(event);
    writer.step(1.0 / 60);
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The space, percent sign and newline are characters that the escaping has to deal with.
    writer.value("saved krstate", std::string("p\0 %\n", 5));
    writer.value("os.clock", "");
    writer.digest(1, 0x0123456789abcdefull, {{"kr.state.name", "\"a b\""}}, {"kr.root.x"});
    writer.mode(true);
    writer.finish(1);
  }
  KRRecording recording;
  std::string error;
  ASSERT_TRUE(krReadRecording(path.c_str(), &recording, &error)) << error;
  EXPECT_EQ(recording.engine, "karvel 9 (test)");
  EXPECT_EQ(recording.game, "my game");
  EXPECT_EQ(recording.seed, 7u);
  const std::vector<KRRecord>& r = recording.records;
  // Frame, event, step, two values, digest, mode and end make eight. The digest's changed and
  // removed entries are kept inside its record and do not count separately.
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].kind, KRRecord::kFrame);
  EXPECT_EQ(r[0].number, 0.0171);
  EXPECT_EQ(r[1].kind, KRRecord::kEvent);
  EXPECT_EQ(r[1].event.code, KR_EVENT_MOUSE_DOWN);
  EXPECT_EQ(r[1].event.x, 0.25f);
  EXPECT_EQ(r[1].event.orig_y, -1.0f / 3);
  EXPECT_EQ(r[1].event.prev_x, 0.125f);
  EXPECT_EQ(r[1].event.button, 2);
  EXPECT_EQ(r[2].number, 1.0 / 60);
  EXPECT_EQ(r[3].source, "saved krstate");
  EXPECT_EQ(r[3].text, std::string("p\0 %\n", 5));
  EXPECT_EQ(r[4].text, "");
  EXPECT_EQ(r[5].kind, KRRecord::kDigest);
  EXPECT_EQ(r[5].hash, 0x0123456789abcdefull);
  ASSERT_EQ(r[5].changed.size(), 1u);
  EXPECT_EQ(r[5].changed[0].second, "\"a b\"");
  EXPECT_EQ(r[5].removed, std::vector<std::string>{"kr.root.x"});
  // The mode flag is read back as a number, 1 for true.
  EXPECT_EQ(r[6].number, 1);
  EXPECT_EQ(r[7].kind, KRRecord::kEnd);
}

TEST(RecordFile, DamagedFilesAreRefusedWithOneLine) {
  TempDir dir;
  const std::string head = "karvel-recording 1\nseed 1\n";
  struct Case {
    std::string text;
    std::string error;  // after "karvel: <path>"
  } cases[] = {
      {"", " is empty"},
      {"hello\n", " is not a karvel recording (it does not begin with \"karvel-recording\" and a version)"},
      {"karvel-recording x\n", " is not a karvel recording (it does not begin with \"karvel-recording\" and a version)"},
      {"karvel-recording 0\n", " line 1: there is no recording format version 0"},
      {"karvel-recording 2\n", " is a recording of format version 2, newer than this karvel reads (version 1); "
                               "replay it with the karvel that made it"},
      {"karvel-recording 99999999999999999999\n", " is not a karvel recording (it does not begin with "
                                                  "\"karvel-recording\" and a version)"},
      {head + "seed -1\n", " line 3: a damaged seed line"},
      {head + "frame\n", " line 3: a damaged frame line"},
      {head + "step nan\n", " line 3: a damaged step line"},
      {head + "step -1\n", " line 3: a damaged step line"},
      {head + "step 1e999\n", " line 3: a damaged step line"},
      {head + "event colour=3\n", " line 3: an event has no field 'colour'"},
      {head + "event x=left\n", " line 3: the event field x has no proper value"},
      {head + "event button=99999999999\n", " line 3: the event field button has no proper value"},
      {head + "event x\n", " line 3: the event field x has no proper value"},
      {head + "value os.time\n", " line 3: a damaged value line"},
      {head + "value os.time 1%4\n", " line 3: a damaged value line"},
      {head + "value os.time 1%zz\n", " line 3: a damaged value line"},
      {head + "= kr.state.a 1\n", " line 3: a change outside a digest"},
      {head + "digest 1 12\n", " line 3: a damaged digest line"},
      {head + "digest 1 -123456789abcdef\n", " line 3: a damaged digest line"},
      {head + "digest 0 0123456789abcdef\n", " line 3: a damaged digest line"},
      {head + "digest 1 0123456789abcdef\n= a\n", " line 4: a damaged change line"},
      {head + "mode 2\n", " line 3: a damaged mode line"},
      {head + "end 1\nframe 0\n", " line 4: a record after the end record"},
      {head + "launch rockets\n", " line 3: an unknown record 'launch'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The running number gives each case its own file, and the path is part of the expected
    // message. Among the rows, 1e999 overflows a double and is refused like nan. A digest needs 16
    // hex digits: "-123456789abcdef" has 16 characters, but the sign is not a digit. "1%4" breaks
    // off inside an escape.
    std::string path = gzip_file(dir, "case" + std::to_string(n++), c.text);
    std::string error = read_error(path);
    EXPECT_EQ(error, "karvel: " + path + c.error) << c.text;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.text;
  }
}

TEST(RecordFile, FilesThatAreNotGzipOrCannotBeRead) {
  TempDir dir;
  EXPECT_EQ(read_error(dir.file("none")), "karvel: cannot open the recording " + dir.file("none") +
                                              ": No such file or directory");
  // zlib reads a file without a gzip header as it is.
  std::string plain = dir.write("plain", "karvel-recording 1\nend 0\n");
  KRRecording recording;
  std::string error;
  EXPECT_TRUE(krReadRecording(plain.c_str(), &recording, &error)) << error;
  std::string gz = gzip_file(dir, "whole", "karvel-recording 1\nend 0\n");
  std::string bytes = dir.read("whole");
  // The compressed text itself stays intact, so the damage shows only when zlib compares the
  // unpacked data with the trailer at the end of the stream.
  bytes[bytes.size() - 5] ^= 0x55;  // the length in the trailer
  std::string damaged = dir.write("damaged", bytes);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the reason in the brackets open.
  EXPECT_EQ(read_error(damaged).rfind("karvel: " + damaged + " is damaged (", 0), 0u) << read_error(damaged);
}

TEST(RecordFile, ACutShortFileReadsUpToWhereItStops) {
  TempDir dir;
  std::string whole;
  for (int i = 0; i < 2000; ++i) whole += "frame 0.016\nstep 0.016666666666666666\n";
  gzip_file(dir, "whole", "karvel-recording 1\n" + whole);
  std::string bytes = dir.read("whole");
  // Half of the compressed bytes means no trailer and probably a line broken in the middle. Unlike
  // a wrong trailer, this must count as success.
  std::string cut = dir.write("cut", bytes.substr(0, bytes.size() / 2));
  KRRecording recording;
  std::string error;
  ASSERT_TRUE(krReadRecording(cut.c_str(), &recording, &error)) << error;
  EXPECT_GT(recording.records.size(), 0u);
  // The loop wrote 2000 pairs, 4000 records in all, so fewer must come back.
  EXPECT_LT(recording.records.size(), 4000u);
}

TEST(RecordFile, EscapingRoundTrips) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::string escaped = krRecordEscape(all), back;
  // Spaces separate the fields and newlines the records, so neither may survive in escaped text.
  EXPECT_EQ(escaped.find(' '), std::string::npos);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  ASSERT_TRUE(krRecordUnescape(escaped, &back));
  EXPECT_EQ(back, all);
  // Dots, slashes, colons, letters and digits pass unchanged, which keeps property names readable
  // in the file.
  EXPECT_EQ(krRecordEscape("kr.root/1:kr.Layer.x"), "kr.root/1:kr.Layer.x");
}
